// GS1-128 values: checked against the identifier table and coded as Code 128 data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fields/gs1128.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    try {
        quern::IsGS1128Error(quern::CheckGS1128(value));
    } catch (const quern::QuernError&) {
    }
    return 0;
}
