// Value templates: how an object's printable value is cut out of a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/record_items.h"
#include "platform/text/codepage.h"

namespace quern {

// What a piece that is no literal reads.
enum class TemplateItem : std::uint8_t {
    kReference,  // a column or length (fixed-length records) or F and a field number
    kName,       // F{NAME}: a field by name; `text` is the name
    kSerial,     // {serial:START:STEP:WIDTH}
    kLine,       // {line}: the record's line in the data file
    kNow,        // {now:FORMAT}: the run's start time; `text` is the strftime format
};

struct TemplatePiece {
    bool literal = true;  // literal text, or an item
    std::string text;
    // A reference's numbers, read once when the template is parsed: the whole text (a start
    // column or a length of fixed-length records) and its characters 2 to 5 (the field number
    // of delimited records); none when they are not integer text.
    std::optional<std::int32_t> column;
    std::optional<std::int32_t> field;
    TemplateItem item = TemplateItem::kReference;
    // {serial}: the value of the run's first record, the step, and the digits it is padded to.
    std::int64_t start = 1;
    std::int64_t step = 1;
    std::int32_t width = 0;
};

struct ValueTemplate {
    std::string source;  // the template key's value with "." appended
    std::vector<TemplatePiece> pieces;
    // A literal or counter follows a start column without its length: fixed-length records
    // print kErrorFormat; delimited records take the pieces as they come.
    bool fixedFormatError = false;
    // The placeholder text the template stands for when it could not be read (kNoData,
    // kErrorFormat): every value made from it is that text. Empty for a template read.
    std::string_view placeholder;
    // A template of one start column and its length (or a start column alone, to the end of
    // the record): where its field lies in fixed-length records. None for any other template.
    struct Columns {
        std::int64_t begin = 0;           // 0-based
        std::int64_t length = INT64_MAX;  // below 0: none of the record
    };
    std::optional<Columns> columns;
};

inline constexpr std::string_view kNoData = "NO DATA";
inline constexpr std::string_view kErrorFormat = "*ERROR FORMAT*";

// Parses a template value (without the appended "."; this function appends it).
ValueTemplate ParseValueTemplate(std::string_view templateValue, const CodePage& codePage);

// Fixed-length records: field items come in pairs (1-based start column, length). ITEMS
// gives the counters and the clock (none: index and line 0, the clock read now).
std::string ComposeFixedValue(const ValueTemplate& tpl, char valueType, std::string_view record,
                              const RecordItems* items = nullptr);
// The same value as a view of the record, when it is the record's bytes as they stand: a
// template of one field (ValueTemplate::columns) and a value type that keeps the field or
// trims it. False otherwise (FIELD is left as it was).
bool FixedFieldView(const ValueTemplate& tpl, char valueType, std::string_view record,
                    std::string_view& field);
// How FixedFieldView trims the field for a value type.
enum class FixedFieldTrim : std::uint8_t { kNone, kBoth, kLeft, kRight };
// Whether FixedFieldView gives the value of TPL and value type LETTER as a view, and how it
// trims the field then.
bool FixedFieldViewTrim(const ValueTemplate& tpl, char letter, FixedFieldTrim& trim);
// The same value appended to out; what out held before stays as it was.
void AppendFixedValue(std::string& out, const ValueTemplate& tpl, char valueType,
                      std::string_view record, const RecordItems* items = nullptr);

// Delimited records: each field item names a 1-based field by its characters 2 to 5, or a
// field by name (F{NAME}) through the header line or the named values of ITEMS. STRICT as for
// SplitDelimitedRecord.
std::string ComposeDelimitedValue(const ValueTemplate& tpl, char valueType, char delimiter,
                                  std::string_view record, const CodePage& codePage,
                                  bool strict = false, const RecordItems* items = nullptr);
// The same value appended to out; what out held before stays as it was.
void AppendDelimitedValue(std::string& out, const ValueTemplate& tpl, char valueType,
                          char delimiter, std::string_view record, const CodePage& codePage,
                          bool strict = false, const RecordItems* items = nullptr);

// Splits a delimited record into its fields (quoted fields unquoted, blanks separate too).
// STRICT: only the delimiter separates; an unquoted field is every byte up to it, blanks
// included.
std::vector<std::string> SplitDelimitedRecord(std::string_view record, char delimiter,
                                              const CodePage& codePage, bool strict = false);

// The first byte of a ValueType key's value; an empty value counts as the default "C".
char ValueTypeLetter(std::string_view keyValue);

}  // namespace quern
