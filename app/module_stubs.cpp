// The program's side of the parts that live in its modules: each opens its module on first
// use (app/module_loader.h). The tests link those parts themselves, without these.
#include <memory>

#include "app/module_loader.h"
#include "app/module_tables.h"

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

std::unique_ptr<PrintSystem> MakeCupsPrintSystem(std::chrono::milliseconds patience) {
    return ModuleTableOf<PrintSystemCalls>(kCupsModule, kCupsEntry).make(patience);
}

namespace {

const ImageCalls& Images() {
    return ModuleTableOf<ImageCalls>(kImagesModule, kImagesEntry);
}

}  // namespace

ColorImage DecodeJPEG(std::string_view bytes, std::string_view source) {
    return Images().decodeJpeg(bytes, source);
}

std::pair<std::int64_t, std::int64_t> JPEGSize(std::string_view bytes, std::string_view source) {
    return Images().jpegSize(bytes, source);
}

void WritePng(const std::string& path, int width, int height, PngColour colour,
              const PngRows& fillRow, const PngGreys& greys) {
    Images().writePngFile(path, width, height, colour, fillRow, greys);
}

void WritePng(const OpenFolder& folder, const std::string& name, int width, int height,
              PngColour colour, const PngRows& fillRow, const PngGreys& greys) {
    Images().writePngInFolder(folder, name, width, height, colour, fillRow, greys);
}

}  // namespace quern
