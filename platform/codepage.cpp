/*
 * Measures how many bytes the character at a position of a text takes in a named code page. The
 * constructor settles the kind and the lead-byte ranges once from the name, and MultiByteLength
 * then works from those alone. An unknown name raises no error: the kind stays SingleByte.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quern {

namespace {

// "euc-kr", "EUC_KR" and "Euc KR" all become "EUCKR", the spelling the table uses.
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

}  // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)), kind_(Kind::SingleByte) {
    const std::string canon = Canonical(name_);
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

// pos must lie inside the text: at its end, text[pos] would read past the view. The result is at
// least 1.
std::size_t CodePage::MultiByteLength(std::string_view text, std::size_t pos) const {
    const std::size_t left = text.size() - pos;
    const auto b = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    if (kind_ == Kind::DoubleByte) {
        // Without the zero test, a zero byte would match the unused second range 0 to 0.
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
            // E4 B8 41 gives 1, because 41 is no continuation byte (10xxxxxx).
            if (k >= left || (static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80)
                return 1;
        }
    }
    // A double-byte lead that is the last byte of the text counts as 1, not 2.
    return std::min(len, left);
}

}  // namespace quern
