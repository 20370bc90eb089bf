// BMP files of any bytes, read and turned to colour as a host-drawn picture is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/picture_cap.h"
#include "platform/error.h"
#include "raster/bmpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The size in the file header (14 bytes) and the info header after it: 16-bit fields
    // in the 12-byte kind, 32-bit signed ones in the others.
    using quern::fuzz::LittleEndian;
    if (size >= 26) {
        const bool core = LittleEndian(data + 14, 4) == 12;
        const std::int64_t width = core ? LittleEndian(data + 18, 2)
                                        : static_cast<std::int32_t>(LittleEndian(data + 18, 4));
        const std::int64_t height = core ? LittleEndian(data + 20, 2)
                                         : static_cast<std::int32_t>(LittleEndian(data + 22, 4));
        if (quern::fuzz::PictureTooLarge(width, height))
            return -1;
    }
    try {
        quern::ToColorImage(quern::ReadBMP({reinterpret_cast<const char*>(data), size}));
    } catch (const quern::QuernError&) {
    }
    return 0;
}
