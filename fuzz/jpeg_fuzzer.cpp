// JPEG files of any bytes, decoded at full size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "platform/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        quern::DecodeJPEG({reinterpret_cast<const char*>(data), size});
    } catch (const quern::QuernError&) {
    }
    return 0;
}
