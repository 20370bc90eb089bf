// PCX files of any bytes: header, data, and the decoded picture.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/picture_cap.h"
#include "platform/error.h"
#include "raster/pcx_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Xmin, Ymin, Xmax, Ymax: 16 bits each from byte 4.
    using quern::fuzz::LittleEndian;
    if (size >= 12 && quern::fuzz::PictureTooLarge(
                          std::int64_t{LittleEndian(data + 8, 2)} - LittleEndian(data + 4, 2) + 1,
                          std::int64_t{LittleEndian(data + 10, 2)} - LittleEndian(data + 6, 2) + 1))
        return -1;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    quern::PcxImage pcx;
    try {
        pcx.LoadFromStream(stream);
        pcx.DecodeImage();
    } catch (const quern::QuernError&) {
    }
    return 0;
}
