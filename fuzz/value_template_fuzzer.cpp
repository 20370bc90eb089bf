// Value templates over fixed-length and delimited records. The first byte is the value type,
// the second the delimiter; the rest is the template, a line break, and the record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fields/value_template.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static const quern::CodePage codePage("CP950");
    const char valueType = static_cast<char>(data[0]);
    const char delimiter = static_cast<char>(data[1]);
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t lineEnd = rest.find('\n');
    const std::string_view templateText = rest.substr(0, lineEnd);
    const std::string_view record =
        lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);

    const quern::ValueTemplate tpl = quern::ParseValueTemplate(templateText, codePage);
    try {
        quern::ComposeFixedValue(tpl, valueType, record);
    } catch (const quern::QuernError&) {
    }
    try {
        quern::ComposeDelimitedValue(tpl, valueType, delimiter, record, codePage);
    } catch (const quern::QuernError&) {
    }
    quern::SplitDelimitedRecord(record, delimiter, codePage);
    return 0;
}
