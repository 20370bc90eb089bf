// Reading a command's parameters as the printer does: fixed-width digit fields, signed
// numbers, and the bytes of a command shown readably in a note.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quern::param {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of the digits text[pos, pos + n), or -1 when the text is shorter or one of them
// is no digit.
std::int64_t DigitsAt(std::string_view text, std::size_t pos, std::size_t n);

// A number as the printer reads a parameter: an optional minus sign and up to 12 digits from
// text[pos]; pos moves past it. No digits read gives nullopt.
std::optional<std::int64_t> NumberAt(std::string_view text, std::size_t& pos);

// The whole text as one number, nullopt when anything else is in it.
std::optional<std::int64_t> WholeNumber(std::string_view text);

bool AllDigits(std::string_view text);

inline int Clamp(std::int64_t v, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(v, low, high));
}

// Up to `limit` bytes as text: ESC as "<ESC>", other control bytes as "<xHH>".
std::string Readable(std::string_view bytes, std::size_t limit);

// Whether a character of a job's text would act on a terminal or on the direction of the text
// around it rather than show: C0 and C1 controls, DEL, and the bidirectional marks,
// embeddings, overrides and isolates.
bool ActsOnDisplay(char32_t c);

// The text as UTF-8 for a reader: each character that acts on the display, and each of
// `alsoEscaped`, as "<xHH>" ("<U+HHHH>" past 0xFF); ESC as "<ESC>" when `escapeName`.
std::string ReadableText(std::u32string_view text, std::u32string_view alsoEscaped = {},
                         bool escapeName = false);

}  // namespace quern::param
