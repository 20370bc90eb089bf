// The one implementation of each text rule the whole program shares: integer text, real
// text, zero-padded decimals, trimming, ASCII case folding and rounding to whole dots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quern {

// Integer text: leading blanks (0x20 only), optional sign, then decimal digits or a
// hexadecimal prefix ("$", "x", "X", "0x", "0X") with hex digits; nothing after. Decimal
// values must fit in 32 bits signed; hexadecimal values in 32 bits, read as two's complement.
// Up to nine plain digits, the usual text, are read here, so that the value is not handed
// back through memory; any other text by ParseIntTextInFull.
std::optional<std::int32_t> ParseIntTextInFull(std::string_view text);
inline std::optional<std::int32_t> ParseIntText(std::string_view text) {
    if (!text.empty() && text.size() <= 9) {
        std::int32_t v = 0;
        std::size_t k = 0;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9')
            v = v * 10 + (text[k++] - '0');
        if (k == text.size())
            return v;
    }
    return ParseIntTextInFull(text);
}
// As ParseIntText, raising "'%s' is not a valid integer value" on failure.
std::int32_t IntFromText(std::string_view text);

// Real-number text: blanks, sign, digits, optional "." and digits, optional exponent, blanks.
std::optional<double> ParseRealText(std::string_view text);

// "%0.<width>d": at least `width` digits after an optional minus sign, never cut.
std::string PadDecimal(long long value, int width);
// Plain decimal.
inline std::string IntText(long long value) {
    return std::to_string(value);
}
// Appends PadDecimal(value, width) to out.
void AppendPadded(std::string& out, long long value, int width);
// Appends IntText(value) to out.
inline void AppendInt(std::string& out, long long value) {
    AppendPadded(out, value, 1);
}

// Blanks and control bytes: 0x00 to 0x20.
inline bool IsBlankOrControl(unsigned char c) {
    return c <= 0x20;
}
std::string_view Trim(std::string_view text);       // both ends
std::string_view TrimLeft(std::string_view text);   // start only
std::string_view TrimRight(std::string_view text);  // end only

// Names compare with ASCII case folding; other bytes must be equal.
char AsciiUpper(char c);
char AsciiLower(char c);
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithAscii(std::string_view text, std::string_view prefix);

// Rounds to the nearest whole number, halves away from zero, in extended precision.
// A result outside 32 bits raises the integer conversion error with its decimal text.
std::int32_t RoundHalfAway(long double value);

}  // namespace quern
