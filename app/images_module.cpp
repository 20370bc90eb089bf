// The entry of quern-images.
#include "app/module_tables.h"

QUERN_MODULE_ENTRY const void* quern_images() {
    using namespace quern;
    // WritePng is overloaded, so its plain address would be ambiguous; each cast picks one
    // overload by signature, the second being the one that takes an OpenFolder.
    static constexpr ImageCalls kCalls{
        &DecodeJPEG, &JPEGSize,
        static_cast<void (*)(const std::string&, int, int, PngColour, const PngRows&,
                             const PngGreys&, PngEncoder*)>(&WritePng),
        static_cast<void (*)(const OpenFolder&, const std::string&, int, int, PngColour,
                             const PngRows&, const PngGreys&, PngEncoder*)>(&WritePng)};
    return &kCalls;
}
