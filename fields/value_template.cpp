/*
 * Parses a value template into pieces (literals, field references, braced items) and composes a
 * record's value from them. ParseValueTemplate runs once per template; the fixed-length path then
 * reads references as pairs of start column and length, and the delimited path reads them as field
 * numbers. On both paths AppendField applies the type letter to each field and FinalTransform
 * applies it to the whole value. Values are appended to the caller's string, so each step works
 * from the remembered offset `from` and leaves earlier text alone. A template of one fixed field
 * skips composing and is served as a view into the record.
 */
#include "fields/value_template.h"

#include <charconv>
#include <ctime>

#include "fields/check_digit.h"
#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/messages.h"

namespace quern {

namespace {

// Unlike IsBlankOrControl, this does not count 0x00 as a blank.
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
    // Steps over the opening quote, which the caller has already seen at t[i].
    ++i;
    while (i < t.size()) {
        if (t[i] == '"') {
            // "a""b" in quotes yields a"b: the first quote of the pair is tested together with its
            // neighbour before it can count as the closing one.
            if (i + 1 < t.size() && t[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            return i + 1;
        }
        // Moving by the length the code page gives keeps the later bytes of a longer character
        // from being compared with the quote.
        const std::size_t len = cp.CharLength(t, i);
        out.append(t.substr(i, len));
        i += len;
    }
    return i;
}

// Builds a template that prints one constant text; the parser uses it for templates that are too
// short or malformed, so callers need no separate error path.
ValueTemplate Literal(std::string source, std::string_view text) {
    ValueTemplate tpl;
    tpl.source = std::move(source);
    tpl.pieces.push_back({true, std::string(text), std::nullopt, std::nullopt});
    tpl.placeholder = text;
    return tpl;
}

// Thousands grouped with "," (-1,234,567), no blanks around.
void AppendGroupedThousands(std::string& out, std::int32_t value) {
    char digits[16];
    char* const end = digits + sizeof digits;
    char* p = end;
    // Unsigned negation also covers -2147483648, whose magnitude does not fit in 32 bits signed.
    auto magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        out += '-';
    const auto count = static_cast<std::size_t>(end - p);
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes in wherever a multiple of three digits is left: 1234567 has seven digits,
        // so commas come before i = 1 (six left) and i = 4 (three left).
        if (i > 0 && (count - i) % 3 == 0)
            out += ',';
        out += p[i];
    }
}

// Applies the part of the type letter's rule that works on one field. Literals and run items do
// not pass through here; they meet the letter only in FinalTransform.
void AppendField(std::string& value, std::string_view field, char letter) {
    switch (letter) {
        case '$':
            // Trimmed first because ParseIntText rejects trailing blanks. Text that is no integer
            // prints as 0.
            AppendGroupedThousands(value, ParseIntText(Trim(field)).value_or(0));
            return;
        case 'A':
            value.append(Trim(field));
            return;
        case 'N':
            // An integer is printed afresh, so "007" becomes "7" and "$10" becomes "16"; other
            // text stays as it is.
            if (auto v = ParseIntText(field)) {
                AppendInt(value, *v);
            } else {
                value.append(field);
            }
            return;
        default:
            value.append(field);
    }
}

// Keeps the part of out from `from` that `kept` views (a part of that same tail).
void KeepTail(std::string& out, std::size_t from, std::string_view kept) {
    // The offset must be taken before out changes, and the end is cut before the front, since
    // erasing the front first would shift the kept part.
    const auto offset = static_cast<std::size_t>(kept.data() - out.data());
    out.erase(offset + kept.size());
    out.erase(from, offset - from);
}

// The value type's rule for the whole value, applied to out from `from` on.
void FinalTransform(std::string& out, std::size_t from, char letter) {
    // This view points into out, so it must not be used after out is changed.
    const std::string_view value = std::string_view(out).substr(from);
    switch (letter) {
        case '1':
        case '2':
        case '3':
        case '4': {
            // The result is a string of its own, built before the replace overwrites the bytes
            // that value views.
            std::string checked = AppendCheckDigit(letter - '0', value);
            out.replace(from, std::string::npos, checked);
            return;
        }
        // For 'A' the fields were already trimmed one by one; this also trims blanks that literals
        // put at either end. For 'a' it is the only trimming.
        case 'A':
        case 'N':
        case 'a':
            KeepTail(out, from, Trim(value));
            return;
        case 'B':
            KeepTail(out, from, TrimRight(value));
            return;
        case 'F':
            KeepTail(out, from, TrimLeft(value));
            return;
        case 'L':
            for (std::size_t i = from; i < out.size(); ++i)
                out[i] = AsciiLower(out[i]);
            return;
        case 'U':
            for (std::size_t i = from; i < out.size(); ++i)
                out[i] = AsciiUpper(out[i]);
            return;
        default:
            return;
    }
}

// Keeps both readings of a reference, because the template does not know which kind of record it
// will meet: the whole text as a column, and up to four characters after the first as a field
// number. "F12" has no column and field 12; "12" has column 12 and field 2. Either may be none,
// which matters only once that reading is used.
TemplatePiece Reference(std::string_view text) {
    TemplatePiece piece{false, std::string(text), ParseIntText(text), std::nullopt};
    if (text.size() > 1)
        piece.field = ParseIntText(text.substr(1, 4));
    return piece;
}

// A whole decimal integer (a sign allowed), or none.
std::optional<std::int64_t> ParseWhole(std::string_view text) {
    // from_chars takes a leading "-" but no "+" and no blanks, and a value beyond 64 bits comes
    // back as an error.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The most digits a {serial} is padded to.
constexpr std::int64_t kMaxSerialWidth = 32;

// kBad is a {serial} whose parts cannot be read, and it turns the whole template into the error
// text. With kNone or kBad the position has not moved, and PIECE may hold leftovers.
enum class Braced { kNone, kItem, kBad };

// A braced item at t[i]: F{NAME}, {serial:START:STEP:WIDTH} (its trailing parts may be left
// out), {line} or {now:FORMAT}, ending where the item ends (at a separator or the end). Sets
// PIECE and I (to after the item) for kItem; kNone leaves the text to be read as a reference.
Braced ReadBraced(std::string_view t, std::size_t& i, const CodePage& cp, TemplatePiece& piece) {
    const bool named = t[i] == 'F' && i + 1 < t.size() && t[i + 1] == '{';
    if (!named && t[i] != '{')
        return Braced::kNone;
    const std::size_t open = named ? i + 1 : i;
    std::size_t close = open + 1;
    while (close < t.size() && t[close] != '}')
        close += cp.CharLength(t, close);
    // An unclosed brace is no item, so the text is read again as a plain reference.
    if (close >= t.size())
        return Braced::kNone;
    const std::size_t after = close + 1;
    // "{line}x" is therefore a reference and not a line number followed by "x".
    if (after < t.size() && t[after] != ',' && !IsBlank(static_cast<unsigned char>(t[after])))
        return Braced::kNone;
    const std::string_view inner = t.substr(open + 1, close - open - 1);
    piece = TemplatePiece{false, std::string(inner), std::nullopt, std::nullopt};
    if (named) {
        if (inner.empty())
            return Braced::kNone;
        piece.item = TemplateItem::kName;
    } else if (inner == "line") {
        piece.item = TemplateItem::kLine;
    } else if (inner.starts_with("now:") && inner.size() > 4) {
        piece.item = TemplateItem::kNow;
        piece.text = std::string(inner.substr(4));
    } else if (inner == "serial" || inner.starts_with("serial:")) {
        piece.item = TemplateItem::kSerial;
        std::string_view rest = inner.substr(6);
        std::int64_t width = 0;
        // The order here is the order of the parts: {serial:100:5:4} sets start 100, step 5 and
        // width 4. Parts left out at the end keep their defaults.
        std::int64_t* const parts[] = {&piece.start, &piece.step, &width};
        for (std::int64_t* part : parts) {
            if (rest.empty())
                break;
            // What is left always begins with ":" here: inner is "serial" alone or has ":" next,
            // and each round stops in front of the following ":".
            rest.remove_prefix(1);  // the ":"
            const std::size_t end = std::min(rest.find(':'), rest.size());
            const std::optional<std::int64_t> value = ParseWhole(rest.substr(0, end));
            // An empty part, as in {serial::5}, is no number and makes the item bad instead of
            // taking the default.
            if (!value)
                return Braced::kBad;
            *part = *value;
            rest.remove_prefix(end);
        }
        // Text still left after three parts means there was a fourth.
        if (!rest.empty() || width < 0 || width > kMaxSerialWidth)
            return Braced::kBad;
        piece.width = static_cast<std::int32_t>(width);
    } else {
        return Braced::kNone;
    }
    i = after;
    return Braced::kItem;
}

// Pads with zeros up to width but never cuts. The caller writes the minus sign, which does not
// count in the width; 24 bytes hold the 20 digits of the largest 64-bit value.
void AppendDigits(std::string& out, std::uint64_t magnitude, std::int32_t width) {
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const auto count = static_cast<std::int32_t>(end - p);
    if (count < width)
        out.append(static_cast<std::size_t>(width - count), '0');
    out.append(p, end);
}

// The value of a counter or the clock.
void AppendRunItem(std::string& out, const TemplatePiece& piece, const RecordItems* items) {
    const RecordItems none;
    const RecordItems& r = items != nullptr ? *items : none;
    switch (piece.item) {
        case TemplateItem::kLine:
            AppendInt(out, r.line);
            return;
        case TemplateItem::kSerial: {
            std::int64_t product = 0;
            std::int64_t value = 0;
            // The index counts from 0, so the first record prints start itself; start 100, step 5
            // and index 2 give 110, or "0110" at width 4. The checked built-ins raise an error
            // where plain signed arithmetic would overflow.
            if (__builtin_mul_overflow(piece.step, r.index, &product) ||
                __builtin_add_overflow(piece.start, product, &value)) {
                throw QuernError("Q118", {{"item", "{serial:" + std::to_string(piece.start) + ":" +
                                                       std::to_string(piece.step) + "}"}});
            }
            if (value < 0)
                out += '-';
            AppendDigits(out,
                         value < 0 ? 0u - static_cast<std::uint64_t>(value)
                                   : static_cast<std::uint64_t>(value),
                         piece.width);
            return;
        }
        case TemplateItem::kNow: {
            std::tm local{};
            // Using the run's time when there is one gives each record the same clock, even if the
            // run passes midnight.
            if (r.now != nullptr) {
                local = *r.now;
            } else {
                const std::time_t t = std::time(nullptr);
                ::localtime_r(&t, &local);
            }
            char text[256];
            // strftime returns 0 when the result does not fit in the buffer, and then nothing is
            // appended.
            const std::size_t n = std::strftime(text, sizeof text, piece.text.c_str(), &local);
            out.append(text, n);
            return;
        }
        default:
            return;
    }
}

}  // namespace

ValueTemplate ParseValueTemplate(std::string_view templateValue, const CodePage& cp) {
    std::string source(templateValue);
    source += '.';
    // The "." has been added by now, so this catches a template value of no or one character.
    if (source.size() < 3)
        return Literal(std::move(source), kNoData);

    // The appended "." goes, and with it one "." that ends the template value.
    std::string_view t(source);
    // t views source, so source may be moved away only when t is no longer needed.
    t.remove_suffix(1);
    if (!t.empty() && t.back() == '.')
        t.remove_suffix(1);

    // The scanner reads a text that ends at its first 0x00 byte.
    t = t.substr(0, t.find('\0'));
    ValueTemplate tpl;
    // Counts field references since the last literal or run item. Fixed-length records read them
    // as start and length pairs, so an odd count is an error when another kind of piece follows:
    // 1,"-" sets the flag, while 1,5,"-",7 does not, as a start at the very end runs to the end of
    // the record.
    int fieldItems = 0;
    std::size_t i = SkipBlanks(t, 0);
    while (i < t.size()) {
        TemplatePiece braced;
        const bool quote = t[i] == '"';
        // The quote is tested first, so braces inside a quoted text stay plain text.
        const Braced kind = quote ? Braced::kNone : ReadBraced(t, i, cp, braced);
        if (kind == Braced::kBad)
            return Literal(std::move(source), kErrorFormat);
        if (quote || (kind == Braced::kItem && braced.item != TemplateItem::kName)) {
            // A start column without its length before it: fixed-length records cannot
            // tell where the field ends.
            if (fieldItems % 2 != 0)
                tpl.fixedFormatError = true;
            fieldItems = 0;
            if (kind == Braced::kItem) {
                tpl.pieces.push_back(std::move(braced));
            } else {
                std::string text;
                i = ReadQuoted(t, i, cp, text);
                tpl.pieces.push_back({true, std::move(text), std::nullopt, std::nullopt});
            }
        } else if (kind == Braced::kItem) {
            // A field by name counts like a reference, though it has no column.
            tpl.pieces.push_back(std::move(braced));
            ++fieldItems;
        } else {
            const std::size_t start = i;
            while (i < t.size() && t[i] != ',' &&
                   !IsBlankOrControl(static_cast<unsigned char>(t[i]))) {
                i += cp.CharLength(t, i);
            }
            // Two commas in a row give a reference with empty text, having neither column nor
            // field number. The loop still moves on, because the comma is skipped at the end of
            // the round.
            tpl.pieces.push_back(Reference(t.substr(start, i - start)));
            ++fieldItems;
        }
        i = SkipBlanks(t, i);
        if (i < t.size() && t[i] == ',')
            i = SkipBlanks(t, i + 1);
    }
    if (tpl.pieces.empty())
        return Literal(std::move(source), kErrorFormat);
    tpl.source = std::move(source);
    const auto column = [&](std::size_t i) {
        const TemplatePiece& piece = tpl.pieces[i];
        return piece.literal || piece.item != TemplateItem::kReference ? std::nullopt
                                                                       : piece.column;
    };
    // Marks a template that is one fixed field, a start with or without a length, so that
    // FixedFieldView can serve it without composing. column() tests for presence only; a column of
    // 0 still qualifies.
    if (!tpl.fixedFormatError && tpl.pieces.size() <= 2 && column(0) &&
        (tpl.pieces.size() == 1 || column(1))) {
        ValueTemplate::Columns columns;
        // Columns count from 1 and offsets from 0; a column of 0 or less is taken as 1.
        columns.begin = std::max<std::int64_t>(*column(0), 1) - 1;
        if (tpl.pieces.size() == 2)
            columns.length = *column(1);
        tpl.columns = columns;
    }
    return tpl;
}

// Tells whether a one-field value is just a trimmed part of the record, and which ends to trim.
// The letters refused here may change or add bytes, so they must go through AppendField and
// FinalTransform. A change to a letter's rule there needs the same change here.
bool FixedFieldViewTrim(const ValueTemplate& tpl, char letter, FixedFieldTrim& trim) {
    if (!tpl.columns)
        return false;
    // What AppendField and FinalTransform make of a value of one field.
    switch (letter) {
        case '$':
        case 'N':
        case '1':
        case '2':
        case '3':
        case '4':
        case 'L':
        case 'U':
            return false;
        case 'A':
        case 'a':
            trim = FixedFieldTrim::kBoth;
            return true;
        case 'B':
            trim = FixedFieldTrim::kRight;
            return true;
        case 'F':
            trim = FixedFieldTrim::kLeft;
            return true;
        default:
            trim = FixedFieldTrim::kNone;
            return true;
    }
}

// False means the template or letter needs composing, not that the field is empty: a start beyond
// the record gives true with an empty field. The view lives only as long as the record's bytes.
bool FixedFieldView(const ValueTemplate& tpl, char letter, std::string_view record,
                    std::string_view& field) {
    FixedFieldTrim trim = FixedFieldTrim::kNone;
    if (!FixedFieldViewTrim(tpl, letter, trim))
        return false;
    const ValueTemplate::Columns& c = *tpl.columns;
    const auto size = static_cast<std::int64_t>(record.size());
    field = {};
    if (c.begin < size && c.length >= 0) {
        // The smaller of length and record size keeps the cast in range, and substr cuts the field
        // at the end of the record.
        field = record.substr(static_cast<std::size_t>(c.begin),
                              static_cast<std::size_t>(std::min(c.length, size)));
    }
    switch (trim) {
        case FixedFieldTrim::kBoth:
            field = Trim(field);
            break;
        case FixedFieldTrim::kLeft:
            field = TrimLeft(field);
            break;
        case FixedFieldTrim::kRight:
            field = TrimRight(field);
            break;
        case FixedFieldTrim::kNone:
            break;
    }
    return true;
}

// Takes the view when it can and composes otherwise. A reference without a usable column empties
// the whole value, literals included, and returns before FinalTransform, so no check digit is
// added to it.
void AppendFixedValue(std::string& out, const ValueTemplate& tpl, char letter,
                      std::string_view record, const RecordItems* items) {
    if (std::string_view field; FixedFieldView(tpl, letter, record, field)) {
        out += field;
        return;
    }
    // out may already hold text of the caller's; dropping the value means cutting back to this
    // length, not clearing.
    const std::size_t from = out.size();
    static const std::vector<TemplatePiece> kErrorPieces = {
        {true, std::string(kErrorFormat), std::nullopt, std::nullopt}};
    const auto& p = tpl.fixedFormatError ? kErrorPieces : tpl.pieces;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].literal) {
            out += p[i].text;
            continue;
        }
        if (p[i].item != TemplateItem::kReference && p[i].item != TemplateItem::kName) {
            AppendRunItem(out, p[i], items);
            continue;
        }
        // A field by name is no column: such a template has no value.
        const std::optional<std::int32_t> start = p[i].column;
        if (!start) {
            out.resize(from);
            return;
        }
        // A start column without its length runs to the end of the record.
        std::int64_t length = static_cast<std::int64_t>(record.size());
        // The piece after a start is its length. It cannot be a literal or run item, because the
        // parser would have set fixedFormatError. Columns 3 and 4 on "ABCDEFGH" give begin 2 and
        // length 4, so "CDEF".
        if (i + 1 < p.size()) {
            const std::optional<std::int32_t> len = p[i + 1].column;
            if (!len) {
                out.resize(from);
                return;
            }
            length = *len;
            ++i;
        }
        const std::int64_t begin = std::max<std::int64_t>(*start, 1) - 1;
        std::string_view field;
        // A start past the end or a negative length leaves the field empty, but the field still
        // goes through AppendField, where '$' prints 0.
        if (begin < static_cast<std::int64_t>(record.size()) && length >= 0) {
            field =
                record.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(length));
        }
        AppendField(out, field, letter);
    }
    FinalTransform(out, from, letter);
}

std::string ComposeFixedValue(const ValueTemplate& tpl, char letter, std::string_view record,
                              const RecordItems* items) {
    std::string value;
    AppendFixedValue(value, tpl, letter, record, items);
    return value;
}

std::vector<std::string> SplitDelimitedRecord(std::string_view r, char delimiter,
                                              const CodePage& cp, bool strict) {
    // The scanner reads a text that ends at its first 0x00 byte.
    r = r.substr(0, r.find('\0'));
    std::vector<std::string> fields;
    // Under the strict rule blanks belong to the fields. Otherwise they are skipped and also end
    // an unquoted field: "a b;c" split at ";" gives "a b" and "c" when strict, but "a", "b" and
    // "c" when not.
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
            // A delimiter at the very end opens one more, empty field: "a;" has two fields. The
            // loop would stop before adding it.
            if (i + 1 == r.size())
                fields.emplace_back();
            i = skipBlanks(i + 1);
        }
    }
    return fields;
}

// Resolves each field by name or number, from the named values if the record has them and
// otherwise from the split text. Unlike the fixed-length path, a field that is not there drops
// only what has been composed so far: later pieces are still appended and FinalTransform still
// runs.
void AppendDelimitedValue(std::string& out, const ValueTemplate& tpl, char letter, char delimiter,
                          std::string_view record, const CodePage& cp, bool strict,
                          const RecordItems* items) {
    const std::size_t from = out.size();
    const NamedRecord* const named = items != nullptr ? items->named : nullptr;
    std::vector<std::string> fields;
    // The record is split at most once, and only when a piece needs a field from it.
    bool split = false;
    for (const auto& piece : tpl.pieces) {
        if (piece.literal) {
            out += piece.text;
            continue;
        }
        std::int64_t b = 0;
        if (piece.item == TemplateItem::kName) {
            if (named != nullptr) {
                // A JSON object without the value prints it as empty, as null.
                if (const std::optional<std::string_view> value = named->Find(piece.text))
                    AppendField(out, *value, letter);
                continue;
            }
            const FieldNames* const header = items != nullptr ? items->header : nullptr;
            if (header == nullptr) {
                throw QuernError("Q122", {{"item", "F{" + piece.text + "}"}});
            }
            const std::optional<std::size_t> index = header->Find(piece.text);
            if (!index)
                throw QuernError("Q121", {{"item", "F{" + piece.text + "}"}});
            // Turned into a 1-based number so that header names and field numbers share the lookup
            // below.
            b = static_cast<std::int64_t>(*index) + 1;
        } else if (piece.item != TemplateItem::kReference) {
            AppendRunItem(out, piece, items);
            continue;
        } else {
            if (!piece.field) {
                // Raises the conversion error with the text it could not read.
                IntFromText(piece.text.size() > 1 ? piece.text.substr(1, 4) : std::string());
            }
            b = *piece.field;
            // Numbers below 1 raise an error, whereas a number past the last field is handled
            // below without one.
            if (b < 1)
                ThrowListIndex(b - 1);
        }
        if (named != nullptr) {
            const std::optional<std::string_view> value = named->Numbered(b);
            if (!value) {
                // With the pieces "A", a missing field and "B", the "A" goes and the value is "B".
                out.resize(from);
                continue;
            }
            AppendField(out, *value, letter);
            continue;
        }
        if (!split) {
            fields = SplitDelimitedRecord(record, delimiter, cp, strict);
            split = true;
        }
        if (static_cast<std::size_t>(b) > fields.size()) {
            out.resize(from);
            continue;
        }
        AppendField(out, fields[static_cast<std::size_t>(b) - 1], letter);
    }
    FinalTransform(out, from, letter);
}

std::string ComposeDelimitedValue(const ValueTemplate& tpl, char letter, char delimiter,
                                  std::string_view record, const CodePage& cp, bool strict,
                                  const RecordItems* items) {
    std::string value;
    AppendDelimitedValue(value, tpl, letter, delimiter, record, cp, strict, items);
    return value;
}

char ValueTypeLetter(std::string_view keyValue) {
    // An empty key value gives 'C', which has no case of its own in AppendField or FinalTransform,
    // so the fields are printed unchanged.
    return keyValue.empty() ? 'C' : keyValue[0];
}

}  // namespace quern
