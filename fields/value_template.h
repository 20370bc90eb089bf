// Value templates: how an object's printable value is cut out of a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace quern {

struct TemplatePiece {
    bool literal = true;  // literal text, or a reference into the record
    std::string text;
    // A reference's numbers, read once when the template is parsed: the whole text (a start
    // column or a length of fixed-length records) and its characters 2 to 5 (the field number
    // of delimited records); none when they are not integer text.
    std::optional<std::int32_t> column;
    std::optional<std::int32_t> field;
};

struct ValueTemplate {
    std::string source;  // the template key's value with "." appended
    std::vector<TemplatePiece> pieces;
    // The placeholder text the template stands for when it could not be read (kNoData,
    // kErrorFormat): every value made from it is that text. Empty for a template read.
    std::string_view placeholder;
};

inline constexpr std::string_view kNoData = "NO DATA";
inline constexpr std::string_view kErrorFormat = "*ERROR FORMAT*";

// Parses a template value (without the appended "."; this function appends it).
ValueTemplate ParseValueTemplate(std::string_view templateValue, const CodePage& codePage);

// Fixed-length records: field items come in pairs (1-based start column, length).
std::string ComposeFixedValue(const ValueTemplate& tpl, char valueType, std::string_view record);
// The same value appended to out; what out held before stays as it was.
void AppendFixedValue(std::string& out, const ValueTemplate& tpl, char valueType,
                      std::string_view record);

// Delimited records: each field item names a 1-based field by its characters 2 to 5.
// STRICT as for SplitDelimitedRecord.
std::string ComposeDelimitedValue(const ValueTemplate& tpl, char valueType, char delimiter,
                                  std::string_view record, const CodePage& codePage,
                                  bool strict = false);
// The same value appended to out; what out held before stays as it was.
void AppendDelimitedValue(std::string& out, const ValueTemplate& tpl, char valueType,
                          char delimiter, std::string_view record, const CodePage& codePage,
                          bool strict = false);

// Splits a delimited record into its fields (quoted fields unquoted, blanks separate too).
// STRICT: only the delimiter separates; an unquoted field is every byte up to it, blanks
// included.
std::vector<std::string> SplitDelimitedRecord(std::string_view record, char delimiter,
                                              const CodePage& codePage, bool strict = false);

// The first byte of a ValueType key's value; an empty value counts as the default "C".
char ValueTypeLetter(std::string_view keyValue);

}  // namespace quern
