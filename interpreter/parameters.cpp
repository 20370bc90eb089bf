/*
 * Turns parameter bytes into numbers and into text fit for notes. The number readers report
 * failure by -1 or nullopt, so callers can tell a malformed field from a zero. The two text
 * functions escape bytes or characters that would not show.
 */
#include "interpreter/parameters.h"

#include "commands/codes.h"
#include "platform/text/codepage.h"

namespace quern::param {

std::int64_t DigitsAt(std::string_view text, std::size_t pos, std::size_t n) {
    // An empty field fails too, rather than reading as 0.
    if (pos + n > text.size() || n == 0)
        return -1;
    std::int64_t v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// On failure pos stays where it was, even after a lone minus sign.
std::optional<std::int64_t> NumberAt(std::string_view text, std::size_t& pos) {
    bool negative = false;
    std::size_t i = pos;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const std::size_t start = i;
    std::int64_t v = 0;
    // Twelve digits fit easily in 64 bits. A thirteenth is left unread at pos, which makes
    // WholeNumber refuse the text.
    while (i < text.size() && IsDigit(text[i]) && i - start < 12)
        v = v * 10 + (text[i++] - '0');
    if (i == start)
        return std::nullopt;
    pos = i;
    return negative ? -v : v;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::size_t pos = 0;
    const auto v = NumberAt(text, pos);
    if (!v || pos != text.size())
        return std::nullopt;
    return v;
}

bool AllDigits(std::string_view text) {
    // Empty text is refused explicitly, because all_of is true for it.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

std::string Readable(std::string_view bytes, std::size_t limit) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == static_cast<unsigned char>(code::kEsc)) {
            out += "<ESC>";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // The high and low four bits index the digits: 0x0D becomes "<x0D>".
            out += std::string("<x") + hex[c >> 4] + hex[c & 15] + ">";
        }
    }
    // Marks that bytes were left out; the limit counts input bytes, not the longer escapes.
    if (bytes.size() > limit)
        out += "…";
    return out;
}

bool ActsOnDisplay(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string ReadableText(std::u32string_view text, std::u32string_view alsoEscaped,
                         bool escapeName) {
    static const char* hex = "0123456789ABCDEF";
    std::u32string shown;
    for (const char32_t c : text) {
        if (!ActsOnDisplay(c) && alsoEscaped.find(c) == std::u32string_view::npos) {
            shown += c;
            continue;
        }
        std::string escaped;
        if (escapeName && c == static_cast<unsigned char>(code::kEsc)) {
            escaped = "<ESC>";
        } else if (c <= 0xFF) {
            escaped = std::string("<x") + hex[c >> 4] + hex[c & 15] + ">";
        } else {
            escaped = "<U+";
            for (int shift = 12; shift >= 0; shift -= 4)
                escaped += hex[(c >> shift) & 15];
            escaped += ">";
        }
        // Escapes are plain ASCII, so each char is also its code point.
        shown.append(escaped.begin(), escaped.end());
    }
    return Utf8FromUnicode(shown);
}

}  // namespace quern::param
