/*
 * Steps through text in a code page, converts it to Unicode through iconv, and encodes and checks
 * UTF-8 by hand. The constructor turns a name into a stepping kind, lead-byte ranges and a font
 * language without calling iconv. ToUnicode widens plain ASCII directly and sends other text to
 * ConvertThroughIconv, which uses CharLength to step over what iconv refuses. Conversion and
 * FirstInvalid share one cached converter whose shift state outlives a call, so each resets it
 * before starting. The two UTF-8 functions at the end use no converter.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/error.h"

namespace quern {

namespace {

// Makes spellings comparable with the tables below: "Shift_JIS" and "shift-jis" both become
// "SHIFTJIS". Only the tables see this form; iconv gets the name as it was given.
std::string Canonical(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ')
            continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

struct DoubleByteSet {
    const char* name;  // canonical: upper case, no separators
    // Both ends of a range are inclusive; lead2Low of 0 means there is no second range.
    unsigned char lead1Low, lead1High, lead2Low, lead2High;
};

// Lead-byte ranges of the double-byte code pages; any other byte is a character of its own.
constexpr std::array<DoubleByteSet, 14> kDoubleByteSets = {{
    {"CP950", 0x81, 0xFE, 0, 0},
    {"BIG5", 0x81, 0xFE, 0, 0},
    {"BIG5HKSCS", 0x81, 0xFE, 0, 0},
    {"CP936", 0x81, 0xFE, 0, 0},
    {"GBK", 0x81, 0xFE, 0, 0},
    {"GB2312", 0x81, 0xFE, 0, 0},
    {"EUCCN", 0x81, 0xFE, 0, 0},
    {"GB18030", 0x81, 0xFE, 0, 0},
    {"CP949", 0x81, 0xFE, 0, 0},
    {"EUCKR", 0x81, 0xFE, 0, 0},
    {"UHC", 0x81, 0xFE, 0, 0},
    {"CP932", 0x81, 0x9F, 0xE0, 0xFC},
    {"SHIFTJIS", 0x81, 0x9F, 0xE0, 0xFC},
    {"SJIS", 0x81, 0x9F, 0xE0, 0xFC},
}};

// Faces preferred for the characters a chosen face lacks, by code page.
struct FontLanguageOf {
    const char* name;  // canonical
    const char* lang;
};

constexpr std::array<FontLanguageOf, 16> kFontLanguages = {{
    {"CP950", "zh-tw"},
    {"BIG5", "zh-tw"},
    {"BIG5HKSCS", "zh-hk"},
    {"CP936", "zh-cn"},
    {"GBK", "zh-cn"},
    {"GB2312", "zh-cn"},
    {"EUCCN", "zh-cn"},
    {"GB18030", "zh-cn"},
    {"CP949", "ko"},
    {"EUCKR", "ko"},
    {"UHC", "ko"},
    {"CP932", "ja"},
    {"SHIFTJIS", "ja"},
    {"SJIS", "ja"},
    {"EUCJP", "ja"},
    {"CP874", "th"},
}};

}  // namespace

CodePage::Converter& CodePage::Converter::operator=(const Converter& other) {
    // The code page it belonged to changes: the next conversion opens a converter anew.
    if (this != &other && handle != nullptr) {
        iconv_close(static_cast<iconv_t>(handle));
        handle = nullptr;
    }
    // The cached answer belonged to the old code page too, so it is asked again.
    if (this != &other)
        asciiSame = -1;
    return *this;
}

// Copies never take over the handle, so each one is closed exactly once.
CodePage::Converter::~Converter() {
    if (handle != nullptr)
        iconv_close(static_cast<iconv_t>(handle));
}

// Opens a trial converter to the same target as OpenConverter. iconv_open reports failure as -1,
// not as null.
bool CodePageKnown(const std::string& name) {
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

// An unknown name is accepted here and raises Q405 only when a converter is first needed. The font
// language is looked up first because the kind checks below return early.
CodePage::CodePage(std::string name) : name_(std::move(name)), kind_(Kind::SingleByte) {
    const std::string canon = Canonical(name_);
    for (const auto& entry : kFontLanguages) {
        if (canon == entry.name) {
            fontLanguage_ = entry.lang;
            break;
        }
    }
    if (canon == "UTF8") {
        kind_ = Kind::Utf8;
        return;
    }
    for (const auto& set : kDoubleByteSets) {
        if (canon == set.name) {
            kind_ = Kind::DoubleByte;
            leadLow_ = set.lead1Low;
            leadHigh_ = set.lead1High;
            leadLow2_ = set.lead2Low;
            leadHigh2_ = set.lead2High;
            return;
        }
    }
}

std::size_t CodePage::MultiByteLength(std::string_view text, std::size_t pos) const {
    const std::size_t left = text.size() - pos;
    const auto b = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    if (kind_ == Kind::DoubleByte) {
        // Without the test for 0, an absent second range (0 to 0) would make a NUL byte a lead
        // byte. With the CP932 ranges, 0x83 leads two bytes while 0xB1 stands alone.
        const bool lead = (b >= leadLow_ && b <= leadHigh_) ||
                          (leadLow2_ != 0 && b >= leadLow2_ && b <= leadHigh2_);
        if (lead)
            len = 2;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
    }
    if (len > 1 && kind_ == Kind::Utf8) {
        // A broken sequence counts byte by byte.
        for (std::size_t k = 1; k < len; ++k) {
            // The bound is tested before the byte is read. E4 B8 41 announces three bytes, but
            // 0x41 is no continuation byte, so the length is 1.
            if (k >= left || (static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80)
                return 1;
        }
    }
    // A double-byte lead that is the last byte of the text counts as 1.
    return std::min(len, left);
}

void* CodePage::OpenConverter() const {
    if (converter_.handle == nullptr) {
        iconv_t cd = iconv_open("UTF-32LE", name_.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw QuernError("Q405", {{"name", name_}});
        // Stored only after success, so a failed open leaves the handle null and the next call
        // tries again.
        converter_.handle = cd;
    }
    return converter_.handle;
}

std::size_t CodePage::FirstInvalid(std::string_view text) const {
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    // Bytes below 0x80 alone are accepted without a converter, so an unknown code page does not
    // raise here.
    if (ascii == text.size())
        return std::string_view::npos;
    const auto opened = static_cast<iconv_t>(OpenConverter());
    iconv(opened, nullptr, nullptr, nullptr, nullptr);
    char buffer[512];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(opened, &in, &inLeft, &o, &outLeft);
        const int err = errno;
        // E2BIG only means that the buffer is full. The output is not kept, so the next round
        // reuses the buffer and goes on from where iconv moved the input.
        if (done != static_cast<std::size_t>(-1) || err == E2BIG)
            continue;
        // iconv leaves the input at the start of the sequence it refused: with 10 bytes and 4
        // left, that is offset 6.
        const std::size_t at = text.size() - inLeft;
        iconv(opened, nullptr, nullptr, nullptr, nullptr);
        return at;
    }
    return std::string_view::npos;
}

bool CodePage::AsciiIsSame() const {
    if (converter_.asciiSame < 0) {
        bool same = true;
        for (int b = 0; b < 0x80 && same; ++b) {
            const char c = static_cast<char>(b);
            // Calls iconv's path directly, since ToUnicode itself asks AsciiIsSame and would
            // recurse without end. A byte that is incomplete alone comes back as "?", which
            // differs from it.
            const std::u32string u = ConvertThroughIconv(std::string_view(&c, 1));
            same = u.size() == 1 && u[0] == static_cast<char32_t>(b);
        }
        converter_.asciiSame = same ? 1 : 0;
    }
    return converter_.asciiSame == 1;
}

std::u32string CodePage::ToUnicode(std::string_view text) const {
    std::u32string out;
    ToUnicode(text, out);
    return out;
}

void CodePage::ToUnicode(std::string_view text, std::u32string& out) const {
    bool ascii = true;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        // Tests the top bit of eight bytes at once, whatever the byte order. A text of 13 bytes
        // takes one such step, then five single ones.
        ascii = ascii && (w & 0x8080808080808080u) == 0;
    }
    for (; i < text.size(); ++i)
        ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
    // Even an ASCII or empty text reaches iconv once through AsciiIsSame, so an unknown code page
    // raises here.
    if (ascii && AsciiIsSame()) {
        out.resize(text.size());
        for (std::size_t k = 0; k < text.size(); ++k)
            out[k] = static_cast<unsigned char>(text[k]);
        return;
    }
    out = ConvertThroughIconv(text);
}

std::u32string CodePage::ConvertThroughIconv(std::string_view text) const {
    const auto opened = static_cast<iconv_t>(OpenConverter());
    // Each text starts in the initial shift state, whatever the last one left.
    iconv(opened, nullptr, nullptr, nullptr, nullptr);

    std::u32string out;
    char buffer[512];
    // Joins each four bytes of UTF-32LE, lowest first: 2D 4E 00 00 becomes U+4E2D.
    auto take = [&](const char* end) {
        for (const char* p = buffer; p + 4 <= end; p += 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            out += static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                         (static_cast<std::uint32_t>(b[3]) << 24));
        }
    };
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(opened, &in, &inLeft, &o, &outLeft);
        const int err = errno;
        // Taken before the result is examined, because characters converted ahead of an error are
        // already in the buffer.
        take(o);
        if (done != static_cast<std::size_t>(-1) || err == E2BIG)
            continue;
        // Not a character of the code page (or cut off at the end): one "?" for it.
        out += U'?';
        // At least 1 and never more than what is left, so the loop always advances and inLeft
        // cannot wrap.
        const std::size_t skip = CharLength(text, text.size() - inLeft);
        in += skip;
        inLeft -= skip;
        iconv(opened, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input makes iconv hand over any character it still holds back; without it the
    // end of the text could be lost.
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(opened, nullptr, nullptr, &o, &outLeft);
    take(o);
    return out;
}

std::string Utf8FromUnicode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        // Replaced before the length is chosen, so the four-byte branch never sees a value above
        // U+10FFFF.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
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

// Decodes each sequence and stops at the first fault. False therefore means either malformed text
// or nothing beyond ASCII, the empty text included.
bool IsUtf8BeyondAscii(std::string_view text) {
    bool beyond = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // least is the smallest code point that needs this length; anything below it was written
        // too long.
        char32_t c = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, least = 0x10000;
        } else {
            // A stray continuation byte, or a lead byte that no well-formed sequence uses (C0, C1,
            // F5 and up).
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives
        // 0x110000. All three are refused.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        beyond = true;
        i += length;
    }
    return beyond;
}

}  // namespace quern
