// Job streams of any bytes, read and drawn as the preview draws them; the pictures are
// dropped. The stream is fed in two pieces, so that commands are also cut across feeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/interpreter.h"
#include "platform/error.h"

namespace {

class DropSink final : public quern::PreviewLabelSink {
  public:
    void Label(const quern::PreviewLabel&) override {}
    void Finish(const std::vector<std::string>&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view job(reinterpret_cast<const char*>(data), size);
    quern::PreviewGeometry geometry;
    geometry.width = 832;
    geometry.height = 1200;
    // A label's drawing work grows with its area; smaller sides keep every input well inside
    // the time-out under the sanitizers, while clipping and the size checks run as at any size.
    geometry.maxSide = 1200;
    DropSink sink;
    try {
        quern::PreviewInterpreter interpreter(geometry, quern::CodePage("CP950"), sink);
        // As the check keeps them, with a small limit so that its cut is reached too.
        interpreter.KeepDrawnObjects(std::size_t{64} << 10);
        interpreter.Feed(job.substr(0, size / 2));
        interpreter.Feed(job.substr(size / 2));
        interpreter.Finish();
    } catch (const quern::QuernError&) {
    }
    return 0;
}
