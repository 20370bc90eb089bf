// JPEG files of any bytes, decoded at full size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/picture_cap.h"
#include "platform/error.h"
#include "platform/images/jpeg.h"

namespace {

// Whether any frame header (SOF0 to SOF15 but DHT, JPG and DAC) in the bytes, wherever it
// lies, asks for too large a picture. Looking at every marker-like pair, not just where the
// decoder would find one, passes over a few more inputs than needed but misses none.
bool AsksForTooLarge(const std::uint8_t* data, std::size_t size) {
    for (std::size_t pos = 0; pos + 9 <= size; ++pos) {
        const std::uint8_t marker = data[pos + 1];
        if (data[pos] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 ||
            marker == 0xC8 || marker == 0xCC)
            continue;
        const std::int64_t height = std::int64_t{data[pos + 5]} << 8 | data[pos + 6];
        const std::int64_t width = std::int64_t{data[pos + 7]} << 8 | data[pos + 8];
        if (quern::fuzz::PictureTooLarge(width, height))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (AsksForTooLarge(data, size))
        return -1;
    try {
        quern::DecodeJPEG({reinterpret_cast<const char*>(data), size});
    } catch (const quern::QuernError&) {
    }
    return 0;
}
