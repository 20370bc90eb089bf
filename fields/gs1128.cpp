#include "fields/gs1128.h"

#include <vector>

#include "fields/code128.h"
#include "fields/numtext.h"
#include "platform/error.h"

namespace quern {

namespace {

constexpr bool kFixed = true;
constexpr bool kVariable = false;
constexpr bool kNumeric = true;
constexpr bool kAlphanumeric = false;

// Application identifiers with their data: fixed or variable length (the exact length, or the
// most), digits only or any characters.
// Source: GS1 General Specifications, application identifier table.
constexpr ApplicationIdentifier kApplicationIdentifiers[] = {
    {"00", kFixed, kNumeric, 18},
    {"01", kFixed, kNumeric, 14},
    {"02", kFixed, kNumeric, 14},
    {"10", kVariable, kAlphanumeric, 20},
    {"11", kFixed, kNumeric, 6},
    {"12", kFixed, kNumeric, 6},
    {"13", kFixed, kNumeric, 6},
    {"15", kFixed, kNumeric, 6},
    {"17", kFixed, kNumeric, 6},
    {"20", kFixed, kNumeric, 2},
    {"21", kVariable, kAlphanumeric, 20},
    {"22", kVariable, kAlphanumeric, 29},
    {"230", kVariable, kNumeric, 1},
    {"231", kVariable, kNumeric, 3},
    {"232", kVariable, kNumeric, 5},
    {"233", kVariable, kNumeric, 7},
    {"234", kVariable, kNumeric, 9},
    {"235", kVariable, kNumeric, 11},
    {"236", kVariable, kNumeric, 13},
    {"237", kVariable, kNumeric, 15},
    {"238", kVariable, kNumeric, 17},
    {"239", kVariable, kNumeric, 19},
    {"240", kVariable, kAlphanumeric, 30},
    {"241", kVariable, kAlphanumeric, 30},
    {"250", kVariable, kAlphanumeric, 30},
    {"251", kVariable, kAlphanumeric, 30},
    {"30", kVariable, kNumeric, 8},
    {"37", kVariable, kNumeric, 8},
    {"400", kVariable, kAlphanumeric, 30},
    {"401", kVariable, kAlphanumeric, 30},
    {"402", kFixed, kNumeric, 17},
    {"403", kVariable, kAlphanumeric, 30},
    {"410", kFixed, kNumeric, 13},
    {"411", kFixed, kNumeric, 13},
    {"412", kFixed, kNumeric, 13},
    {"413", kFixed, kNumeric, 13},
    {"414", kFixed, kNumeric, 13},
    {"415", kFixed, kNumeric, 13},
    {"420", kVariable, kAlphanumeric, 13},
    {"421", kVariable, kAlphanumeric, 12},
    {"422", kFixed, kNumeric, 3},
    {"423", kFixed, kNumeric, 15},
    {"424", kFixed, kNumeric, 3},
    {"425", kFixed, kNumeric, 3},
    {"426", kFixed, kNumeric, 3},
    {"7001", kFixed, kNumeric, 13},
    {"7002", kVariable, kAlphanumeric, 30},
    {"7030", kVariable, kAlphanumeric, 30},
    {"8001", kFixed, kNumeric, 14},
    {"8002", kFixed, kNumeric, 30},
    {"8003", kVariable, kAlphanumeric, 30},
    {"8004", kVariable, kAlphanumeric, 30},
    {"8005", kFixed, kNumeric, 6},
    {"8006", kFixed, kNumeric, 18},
    {"8007", kVariable, kAlphanumeric, 30},
    {"8018", kFixed, kNumeric, 18},
    {"8020", kVariable, kAlphanumeric, 25},
    {"8100", kFixed, kNumeric, 6},
    {"8101", kFixed, kAlphanumeric, 10},
    {"8102", kFixed, kAlphanumeric, 2},
    {"90", kVariable, kAlphanumeric, 30},
    {"91", kVariable, kAlphanumeric, 30},
    {"92", kVariable, kAlphanumeric, 30},
    {"93", kVariable, kAlphanumeric, 30},
    {"94", kVariable, kAlphanumeric, 30},
    {"95", kVariable, kAlphanumeric, 30},
    {"96", kVariable, kAlphanumeric, 30},
    {"97", kVariable, kAlphanumeric, 30},
    {"98", kVariable, kAlphanumeric, 30},
    {"99", kVariable, kAlphanumeric, 30},
};

// Identifiers known by their number (measures with a decimal point position, and amounts).
struct IdentifierRange {
    std::int32_t first;
    // Included in the range, as `first` is.
    std::int32_t last;
    bool fixed;
    // The exact length when `fixed` is set, else the most allowed.
    std::size_t length;
};

// Source: GS1 General Specifications, application identifier table (measure identifiers).
// One range a line, as the source lists them (the formatter would pack the short rows).
// clang-format off
constexpr IdentifierRange kIdentifierRanges[] = {
    {3100, 3169, kFixed, 6},
    {3200, 3379, kFixed, 6},
    {3400, 3579, kFixed, 6},
    {3600, 3699, kFixed, 6},
    {3900, 3939, kVariable, 15},
};
// clang-format on

struct Group {
    ApplicationIdentifier ai;
    std::string text;  // identifier and data, every ")" removed
};

// True for empty text, so a caller that needs at least one digit must test for that itself, as
// FindApplicationIdentifier does.
bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The data as the printer takes it: ">" would start a code, so it goes as ">J".
void AppendGroupData(std::string& out, std::string_view data) {
    for (const char c : data) {
        if (c == '>') {
            out += ">J";
        } else {
            out += c;
        }
    }
}

}  // namespace

// The table is searched first, by exact text, so leading zeros count there. After a range match
// the returned id is a view of the caller's text and must not outlive it.
std::optional<ApplicationIdentifier> FindApplicationIdentifier(std::string_view id) {
    for (const auto& row : kApplicationIdentifiers) {
        if (row.id == id)
            return row;
    }
    // Only plain decimal digits name an identifier; they are also what gets printed.
    if (id.empty() || !AllDigits(id))
        ThrowNotAnInteger(id);
    // IntFromText alone would also read "$C1C" or " 3100" as 3100, which is why the digit check
    // comes first. Digits too large for 32 bits still throw here.
    const std::int32_t number = IntFromText(id);
    for (const auto& range : kIdentifierRanges) {
        if (number >= range.first && number <= range.last)
            return ApplicationIdentifier{id, range.fixed, kNumeric, range.length};
    }
    return std::nullopt;
}

bool IsGS1128Error(std::string_view result) {
    // A good result starts with ">I" or ">H", so the leading "*" is enough to tell them apart. The
    // size test keeps a lone "*" from matching itself at both ends.
    return result.size() >= 2 && result.front() == '*' && result.back() == '*';
}

std::string CheckGS1128(std::string_view value) {
    std::vector<Group> groups;
    std::size_t pos = 0;
    for (;;) {
        // A group is "(" identifier ")" data, up to the next "(" or the end of the value.
        const std::size_t open = value.find('(', pos);
        // Reached for an empty value or one without "(". Text in front of the first "(" is
        // skipped.
        if (open == std::string_view::npos)
            return std::string(kGS1AIError);
        const std::size_t next = value.find('(', open + 1);
        const std::size_t end = next == std::string_view::npos ? value.size() : next;
        const std::size_t close = value.find(')', open + 1);
        // The ")" has to come before the next "(", so "(01(10)X" fails here.
        if (close == std::string_view::npos || close > end)
            return std::string(kGS1AIError);

        const std::string_view id = value.substr(open + 1, close - open - 1);
        const std::string_view rest = value.substr(close + 1, end - close - 1);
        const std::optional<ApplicationIdentifier> ai = FindApplicationIdentifier(id);
        if (!ai)
            return std::string(kGS1AIError);

        std::string data(rest);
        std::erase(data, ')');
        // The length is measured on the data as written, where an extra ")" still counts. The
        // digit check and the output use the copy without it.
        const bool badLength = ai->fixed ? rest.size() != ai->length : rest.size() > ai->length;
        // Tested before the length, so "(11)12A", which breaks both rules, reports the numeric
        // error.
        if (ai->numeric && !AllDigits(data))
            return std::string(kGS1NumericError);
        if (badLength)
            return std::string(kGS1LengthError);

        groups.push_back({*ai, std::string(id)});
        AppendGroupData(groups.back().text, data);
        // No further "(" was found. A value that ends in "(" goes round once more and fails for
        // want of a ")".
        if (end == value.size())
            break;
        // The next search passes over this group's data and stops at the "(" that ended it.
        pos = close + 1;
    }

    // At least one group exists here, since the loop returns an error or adds one. A numeric first
    // group starts in subset C, any other in subset B.
    std::string text(groups.front().ai.numeric ? ">I" : ">H");
    text += ">F";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // "(10)ABC(11)200101" gives ">H>F10ABC>C>F11200101" before encoding. A fixed-length group
        // needs no separator because its end is known from its length. The encoder drops the ">C"
        // when subset C is already current.
        text += groups[i].text;
        // Variable-length data ends with FNC1 when another identifier follows.
        if (!groups[i].ai.fixed && i + 1 < groups.size())
            text += ">C>F";
    }
    return EncodeCode128Codes(text);
}

}  // namespace quern
