// JPEG files of any bytes, decoded at full size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/picture_cap.h"
#include "platform/error.h"
#include "platform/jpeg.h"

namespace {

// The size in the first frame header (SOF0 to SOF15 but DHT, JPG and DAC), found by walking
// the marker segments from the start as the decoder does (bytes before a marker and fill
// bytes are passed over); false when there is none before the data ends.
bool FrameSize(const std::uint8_t* data, std::size_t size, std::int64_t& width,
               std::int64_t& height) {
    std::size_t pos = 2;
    for (;;) {
        while (pos < size && data[pos] != 0xFF)
            ++pos;
        while (pos + 1 < size && data[pos + 1] == 0xFF)
            ++pos;
        if (pos + 4 > size)
            return false;
        const std::uint8_t marker = data[pos + 1];
        const std::size_t length = std::size_t{data[pos + 2]} << 8 | data[pos + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            if (pos + 9 > size)
                return false;
            height = std::int64_t{data[pos + 5]} << 8 | data[pos + 6];
            width = std::int64_t{data[pos + 7]} << 8 | data[pos + 8];
            return true;
        }
        pos += 2 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t width = 0, height = 0;
    if (FrameSize(data, size, width, height) && quern::fuzz::PictureTooLarge(width, height))
        return -1;
    try {
        quern::DecodeJPEG({reinterpret_cast<const char*>(data), size});
    } catch (const quern::QuernError&) {
    }
    return 0;
}
