#include "fields/value_template.h"

#include "fields/check_digit.h"
#include "fields/numtext.h"
#include "platform/error.h"

namespace quern {

namespace {

bool IsBlank(unsigned char c) {
    return c >= 0x01 && c <= 0x20;
}

std::size_t SkipBlanks(std::string_view t, std::size_t i) {
    while (i < t.size() && IsBlank(static_cast<unsigned char>(t[i])))
        ++i;
    return i;
}

// Reads a quoted text starting at the opening quote; doubled quotes give one quote. Without
// a closing quote the rest of the text is the literal. Returns the position after it.
std::size_t ReadQuoted(std::string_view t, std::size_t i, const CodePage& cp, std::string& out) {
    ++i;
    while (i < t.size()) {
        if (t[i] == '"') {
            if (i + 1 < t.size() && t[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            return i + 1;
        }
        const std::size_t len = cp.CharLength(t, i);
        out.append(t.substr(i, len));
        i += len;
    }
    return i;
}

ValueTemplate Literal(std::string source, std::string_view text) {
    ValueTemplate tpl;
    tpl.source = std::move(source);
    tpl.pieces.push_back({true, std::string(text)});
    return tpl;
}

// Thousands grouped with "," (-1,234,567), no blanks around.
std::string GroupThousands(std::int32_t value) {
    const std::string digits = IntText(value < 0 ? -static_cast<long long>(value) : value);
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

void AppendField(std::string& value, std::string_view field, char letter) {
    switch (letter) {
        case '$':
            value += GroupThousands(ParseIntText(Trim(field)).value_or(0));
            return;
        case 'A':
            value.append(Trim(field));
            return;
        case 'N':
            if (auto v = ParseIntText(field)) {
                value += IntText(*v);
            } else {
                value.append(field);
            }
            return;
        default:
            value.append(field);
    }
}

std::string FinalTransform(std::string value, char letter) {
    switch (letter) {
        case '1':
        case '2':
        case '3':
        case '4':
            return AppendCheckDigit(letter - '0', value);
        case 'A':
        case 'N':
        case 'a':
            return std::string(Trim(value));
        case 'B':
            return std::string(TrimRight(value));
        case 'F':
            return std::string(TrimLeft(value));
        case 'L':
            for (char& c : value)
                c = AsciiLower(c);
            return value;
        case 'U':
            for (char& c : value)
                c = AsciiUpper(c);
            return value;
        default:
            return value;
    }
}

}  // namespace

ValueTemplate ParseValueTemplate(std::string_view templateValue, const CodePage& cp) {
    std::string source(templateValue);
    source += '.';
    if (source.size() < 3)
        return Literal(std::move(source), kNoData);

    // The appended "." goes, and with it one "." that ends the template value.
    std::string_view t(source);
    t.remove_suffix(1);
    if (!t.empty() && t.back() == '.')
        t.remove_suffix(1);

    // The scanner reads a text that ends at its first 0x00 byte.
    t = t.substr(0, t.find('\0'));
    ValueTemplate tpl;
    int fieldItems = 0;
    std::size_t i = SkipBlanks(t, 0);
    while (i < t.size()) {
        if (t[i] == '"') {
            if (fieldItems % 2 != 0)
                return Literal(std::move(source), kErrorFormat);
            fieldItems = 0;
            std::string text;
            i = ReadQuoted(t, i, cp, text);
            tpl.pieces.push_back({true, std::move(text)});
        } else {
            const std::size_t start = i;
            while (i < t.size() && t[i] != ',' &&
                   !IsBlankOrControl(static_cast<unsigned char>(t[i]))) {
                i += cp.CharLength(t, i);
            }
            tpl.pieces.push_back({false, std::string(t.substr(start, i - start))});
            ++fieldItems;
        }
        i = SkipBlanks(t, i);
        if (i < t.size() && t[i] == ',')
            i = SkipBlanks(t, i + 1);
    }
    if (tpl.pieces.empty())
        return Literal(std::move(source), kErrorFormat);
    tpl.source = std::move(source);
    return tpl;
}

std::string ComposeFixedValue(const ValueTemplate& tpl, char letter, std::string_view record) {
    std::string value;
    const auto& p = tpl.pieces;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].literal) {
            value += p[i].text;
            continue;
        }
        const auto start = ParseIntText(p[i].text);
        if (!start)
            return {};
        // A start column without its length runs to the end of the record.
        std::int64_t length = static_cast<std::int64_t>(record.size());
        if (i + 1 < p.size()) {
            const auto len = ParseIntText(p[i + 1].text);
            if (!len)
                return {};
            length = *len;
            ++i;
        }
        const std::int64_t from = std::max<std::int64_t>(*start, 1) - 1;
        std::string_view field;
        if (from < static_cast<std::int64_t>(record.size()) && length >= 0) {
            field = record.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
        }
        AppendField(value, field, letter);
    }
    return FinalTransform(std::move(value), letter);
}

std::vector<std::string> SplitDelimitedRecord(std::string_view r, char delimiter, const CodePage& cp,
                                              bool strict) {
    // The scanner reads a text that ends at its first 0x00 byte.
    r = r.substr(0, r.find('\0'));
    std::vector<std::string> fields;
    const auto skipBlanks = [&](std::size_t at) { return strict ? at : SkipBlanks(r, at); };
    std::size_t i = skipBlanks(0);
    while (i < r.size()) {
        std::string field;
        const bool quoted = r[i] == '"';
        if (quoted) {
            i = ReadQuoted(r, i, cp, field);
        } else {
            const std::size_t start = i;
            while (i < r.size() && r[i] != delimiter &&
                   (strict || !IsBlankOrControl(static_cast<unsigned char>(r[i])))) {
                i += cp.CharLength(r, i);
            }
            field.assign(r.substr(start, i - start));
        }
        fields.push_back(std::move(field));
        // Blanks after a closing quote are skipped in either rule.
        i = quoted ? SkipBlanks(r, i) : skipBlanks(i);
        if (i < r.size() && r[i] == delimiter) {
            if (i + 1 == r.size())
                fields.emplace_back();
            i = skipBlanks(i + 1);
        }
    }
    return fields;
}

std::string ComposeDelimitedValue(const ValueTemplate& tpl, char letter, char delimiter,
                                  std::string_view record, const CodePage& cp, bool strict) {
    std::vector<std::string> fields;
    bool split = false;
    std::string value;
    for (const auto& piece : tpl.pieces) {
        if (piece.literal) {
            value += piece.text;
            continue;
        }
        const std::string number = piece.text.size() > 1 ? piece.text.substr(1, 4) : std::string();
        const std::int32_t b = IntFromText(number);
        if (b < 1)
            ThrowListIndex(static_cast<long long>(b) - 1);
        if (!split) {
            fields = SplitDelimitedRecord(record, delimiter, cp, strict);
            split = true;
        }
        if (static_cast<std::size_t>(b) > fields.size()) {
            value.clear();
            continue;
        }
        AppendField(value, fields[static_cast<std::size_t>(b) - 1], letter);
    }
    return FinalTransform(std::move(value), letter);
}

char ValueTypeLetter(std::string_view keyValue) {
    return keyValue.empty() ? 'C' : keyValue[0];
}

}  // namespace quern
