// BMP files of any bytes, read and turned to colour as a host-drawn picture is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "raster/bmpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        quern::ToColorImage(quern::ReadBMP({reinterpret_cast<const char*>(data), size}));
    } catch (const quern::QuernError&) {
    }
    return 0;
}
