// Value templates over fixed-length and delimited records. The first byte is the value type,
// the second the delimiter; the rest is the template, a line break, and the record.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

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
    const std::vector<std::string> fields =
        quern::SplitDelimitedRecord(record, delimiter, codePage);
    // The same record's fields as a header line's names and as named values, with counters.
    const quern::FieldNames names(fields);
    quern::NamedRecord named;
    for (const std::string& field : fields)
        named.Add(field, field, field.size() % 2 == 0);
    std::tm now{};
    quern::RecordItems items;
    items.index = static_cast<std::int64_t>(size) * 0x1234567;
    items.line = static_cast<std::int64_t>(size);
    items.now = &now;
    items.header = &names;
    const quern::NamedRecord* const choices[] = {nullptr, &named};
    for (const quern::NamedRecord* values : choices) {
        items.named = values;
        try {
            quern::ComposeDelimitedValue(tpl, valueType, delimiter, record, codePage, false,
                                         &items);
        } catch (const quern::QuernError&) {
        }
    }
    try {
        quern::ComposeFixedValue(tpl, valueType, record, &items);
    } catch (const quern::QuernError&) {
    }
    return 0;
}
