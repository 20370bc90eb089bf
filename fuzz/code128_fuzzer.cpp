// Code 128 data: a value coded as a barcode object codes it, and any text with codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fields/code128.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    if (size == 1)
        quern::Code128CharText(value[0]);
    else if (quern::IsCode128Text(value))
        quern::Code128Subsets(value);
    quern::EncodeCode128Codes(value);
    return 0;
}
