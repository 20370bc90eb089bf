// PCX files of any bytes: header, data, and the decoded picture.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/error.h"
#include "raster/pcximage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    quern::TPCXImage pcx;
    try {
        pcx.LoadFromStream(stream);
        pcx.DecodeImage();
    } catch (const quern::QuernError&) {
    }
    return 0;
}
