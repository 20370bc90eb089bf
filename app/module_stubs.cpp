// The program's side of the parts that live in its modules: each opens its module on first
// use (app/module_loader.h). The tests link those parts themselves, without these.
#include <memory>

#include "app/module_loader.h"
#include "app/module_tables.h"
#include "printers/ipp.h"
#include "printers/schemes.h"

namespace quern {

struct FontEngine::Impl {
    const FontEngineCalls& calls;
    void* engine;
};

FontEngine::FontEngine() {
    const auto& calls = ModuleTableOf<FontEngineCalls>(kFontsModule, kFontsEntry);
    impl_ = std::make_unique<Impl>(Impl{calls, calls.make()});
}

FontEngine::~FontEngine() {
    impl_->calls.destroy(impl_->engine);
}

HostFont& FontEngine::Font(const FontRequest& request) {
    return impl_->calls.font(impl_->engine, request);
}

namespace {

const PrintSystemCalls& Cups() {
    return ModuleTableOf<PrintSystemCalls>(kCupsModule, kCupsEntry);
}

}  // namespace

std::unique_ptr<PrintSystem> MakeCupsPrintSystem(std::chrono::milliseconds patience) {
    return Cups().make(patience);
}

std::unique_ptr<DirectJob> StartIppJob(const Destination& dest, const DirectOptions& options) {
    return Cups().startIppJob(dest, options);
}

std::optional<PrinterStatus> IppStatus(const Destination& dest, const DirectOptions& options) {
    return Cups().ippStatus(dest, options);
}

PrinterStatus QueueStatus(const std::string& queue, const DirectOptions& options) {
    return Cups().queueStatus(queue, options);
}

JobEnd WaitForQueueJob(const std::string& queue, int jobId,
                       std::chrono::steady_clock::time_point deadline,
                       const DirectOptions& options) {
    return Cups().waitForQueueJob(queue, jobId, deadline, options);
}

std::optional<PrinterStatus> SnmpStatus(const Destination& dest, const DirectOptions& options) {
    return ModuleTableOf<SnmpCalls>(kSnmpModule, kSnmpEntry).status(dest, options);
}

namespace {

// Looked up once, as a preview writes a picture a label: the module stays loaded as long as
// the program, and its table does not change. A failed look-up is tried again on the next call.
const ImageCalls& Images() {
    static const ImageCalls& calls = ModuleTableOf<ImageCalls>(kImagesModule, kImagesEntry);
    return calls;
}

}  // namespace

ColorImage DecodeJPEG(std::string_view bytes, std::string_view source) {
    return Images().decodeJpeg(bytes, source);
}

std::pair<std::int64_t, std::int64_t> JPEGSize(std::string_view bytes, std::string_view source) {
    return Images().jpegSize(bytes, source);
}

void WritePng(const std::string& path, int width, int height, PngColour colour,
              const PngRows& fillRow, const PngGreys& greys, PngEncoder* encoder) {
    Images().writePngFile(path, width, height, colour, fillRow, greys, encoder);
}

void WritePng(const OpenFolder& folder, const std::string& name, int width, int height,
              PngColour colour, const PngRows& fillRow, const PngGreys& greys,
              PngEncoder* encoder) {
    Images().writePngInFolder(folder, name, width, height, colour, fillRow, greys, encoder);
}

}  // namespace quern
