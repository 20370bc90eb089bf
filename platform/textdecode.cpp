/*
 * Converts job bytes to Unicode through iconv, and Unicode to UTF-8 by hand. DecodeToUnicode lets
 * the code page split the bytes into characters and converts them one by one with a single
 * Converter, so a failure costs one character and not the rest of the text.
 */
#include "platform/textdecode.h"

#include <iconv.h>

#include <cerrno>

namespace quern {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One iconv conversion descriptor for the length of a call.
class Converter {
  public:
    // Naming the byte order keeps iconv from writing a byte order mark and fixes how the output
    // bytes are put together below.
    explicit Converter(const std::string& from) : cd_(iconv_open("UTF-32LE", from.c_str())) {}
    ~Converter() {
        if (Ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return cd_; }

  private:
    iconv_t cd_;
};

}  // namespace

std::u32string DecodeToUnicode(std::string_view bytes, const CodePage& codePage) {
    std::u32string out;
    Converter conv(codePage.Name());
    if (!conv.Ok()) {
        for (unsigned char c : bytes)
            out += static_cast<char32_t>(c);
        return out;
    }
    std::size_t pos = 0;
    char buffer[4096];
    while (pos < bytes.size()) {
        // One character at a time keeps a bad sequence to one replacement character.
        const std::size_t len = codePage.CharLength(bytes, pos);
        char* in = const_cast<char*>(bytes.data() + pos);
        std::size_t inLeft = len;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(conv.Handle(), &in, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = (sizeof buffer - outLeft) / 4;
        if (r == static_cast<std::size_t>(-1) || inLeft != 0 || produced == 0) {
            // Puts the descriptor back in its initial state, so a bad sequence does not affect the
            // next character.
            iconv(conv.Handle(), nullptr, nullptr, nullptr, nullptr);
            out += kReplacement;
        } else {
            for (std::size_t i = 0; i < produced; ++i) {
                const auto* b = reinterpret_cast<const unsigned char*>(buffer + i * 4);
                // Lowest byte first: 2D 4E 00 00 becomes U+4E2D.
                out += static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                             (static_cast<std::uint32_t>(b[3]) << 24));
            }
        }
        // CharLength must return at least 1 and stay within bytes, or this loop would not end or
        // would read too far.
        pos += len;
    }
    return out;
}

std::string Utf8Of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        // Surrogates and values above U+10FFFF have no valid UTF-8 form.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kReplacement;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+4E2D becomes E4 B8 AD: the top 4 bits, then two groups of 6.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace quern
