/*
 * Reads integers and reals from text by strict rules and writes integers back with zero padding.
 * The parsers first check the form and range themselves and report failure as an empty optional,
 * while IntFromText and RoundHalfAway turn failure into an error through ThrowNotAnInteger. The
 * trimming functions return views into the caller's bytes, so a result lives only as long as those
 * bytes do.
 */
#include "fields/numtext.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/error.h"

namespace quern {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for other characters, which callers must
// test before using the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Blanks, sign and prefix are taken in that order, so "-$10" reads as -16 while "$-10" fails at
// the "-". Trailing blanks fail too.
std::optional<std::int32_t> ParseIntTextInFull(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a prefix with no digit after it is no number.
    if (i >= s.size())
        return std::nullopt;
    if (hex) {
        std::uint64_t v = 0;
        for (; i < s.size(); ++i) {
            const int d = HexValue(s[i]);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<unsigned>(d);
            // Testing after each digit keeps v below 2^36, so the 64-bit arithmetic cannot
            // overflow however long the text is.
            if (v > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // Two's complement in 32 bits; the sign applies afterwards, wrapping as the hardware does.
        const auto bits = static_cast<std::uint32_t>(v);
        // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        return std::bit_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // 2147483648 passes here because a minus sign may still make it the smallest 32-bit value;
        // without one, the check after the loop turns it down.
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::int32_t IntFromText(std::string_view text) {
    if (auto v = ParseIntText(text))
        return *v;
    // This call must not return, as there is no value to give back after it.
    ThrowNotAnInteger(text);
}

// The form is checked by hand before strtod sees the text, because strtod alone would also take
// hexadecimal, "inf" and "nan".
std::optional<double> ParseRealText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::size_t end = s.size();
    while (end > i && s[end - 1] == ' ')
        --end;
    const std::size_t start = i;
    if (i < end && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < end && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < end && s[i] == '.') {
        ++i;
        while (i < end && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (digits == 0)
        return std::nullopt;
    if (i < end && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < end && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < end && s[i] >= '0' && s[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;
    const std::string text(s.substr(start, end - start));
    errno = 0;
    char* stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    // Only overflow fails. A value too small for a double may set ERANGE as well, but is returned
    // as strtod gives it.
    if (errno == ERANGE && std::isinf(v))
        return std::nullopt;
    return v;
}

void AppendPadded(std::string& out, long long value, int width) {
    // "%.*lld": a negative width counts as 1, and a width of 0 writes nothing for 0.
    if (width < 0)
        width = 1;
    if (value == 0 && width == 0)
        return;
    char digits[20];
    char* const end = digits + sizeof digits;
    char* p = end;
    // Negating as unsigned is defined even for the smallest long long, whose magnitude has no
    // signed form.
    auto magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                               : static_cast<unsigned long long>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const auto count = static_cast<int>(end - p);
    if (value < 0)
        out += '-';
    // The sign does not count towards the width: -5 with width 3 gives "-005".
    if (width > count)
        out.append(static_cast<std::size_t>(width - count), '0');
    out.append(p, end);
}

std::string PadDecimal(long long value, int width) {
    std::string out;
    AppendPadded(out, value, width);
    return out;
}

// For text that is all blanks the result is an empty view at the end of t, still within its bytes,
// so an offset computed from its data pointer stays valid.
std::string_view TrimLeft(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && IsBlankOrControl(static_cast<unsigned char>(t[i])))
        ++i;
    return t.substr(i);
}

std::string_view TrimRight(std::string_view t) {
    std::size_t n = t.size();
    while (n > 0 && IsBlankOrControl(static_cast<unsigned char>(t[n - 1])))
        --n;
    return t.substr(0, n);
}

std::string_view Trim(std::string_view t) {
    return TrimRight(TrimLeft(t));
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

std::int32_t RoundHalfAway(long double value) {
    const long double r = std::round(value);
    // The negated range test lets NaN, for which both comparisons are false, raise the error too
    // instead of reaching the cast.
    if (!(r >= std::numeric_limits<std::int32_t>::min() &&
          r <= std::numeric_limits<std::int32_t>::max())) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0Lf", r);
        ThrowNotAnInteger(buf);
    }
    return static_cast<std::int32_t>(r);
}

}  // namespace quern
