// GS1-128: values written as application identifiers in parentheses, checked against the
// identifier table and coded as Code 128 data with FNC1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quern {

inline constexpr std::string_view kGS1AIError = "*EN128 AI ERROR*";
inline constexpr std::string_view kGS1LengthError = "*EAN128 LENGTH ERROR*";
inline constexpr std::string_view kGS1NumericError = "*EAN128 NUMRIC ERROR*";

struct ApplicationIdentifier {
    std::string_view id;
    bool fixed;    // the data has exactly `length` characters, else at most that many
    bool numeric;  // digits only
    std::size_t length;
};

// The identifier's row: from the table, or from the number ranges 3100-3169, 3200-3379,
// 3400-3579, 3600-3699 (fixed, six digits) and 3900-3939 (up to fifteen digits). None for
// any other number; an identifier that is not an integer raises the conversion error.
std::optional<ApplicationIdentifier> FindApplicationIdentifier(std::string_view id);

// "(01)04912345678904(10)ABC123" -> ">I>F010491234567890410>DABC123", or one of the error
// texts above (each begins and ends with "*"): the first group that fails decides.
std::string CheckGS1128(std::string_view value);

// True for the results of CheckGS1128 that are error texts.
bool IsGS1128Error(std::string_view result);

}  // namespace quern
