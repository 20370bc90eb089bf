/*
 * Turns what was noted while a label was built into findings for the check. OfObject reads one
 * object's drawing note and gives at most one finding, while OfRecord judges the record and
 * appends to the list it is handed. JobChecker::Build calls OfObject for each span first and
 * OfRecord last on the same list, and Fields depends on that order to avoid telling a field fault
 * twice. The told flags and the first record's field count carry over from label to label.
 */
#include "app/check_build.h"

#include <algorithm>

#include "app/check_run.h"
#include "app/job_runner.h"
#include "check/label_check.h"
#include "fields/numtext.h"
#include "fields/value_template.h"
#include "interpreter/parameters.h"
#include "layout/label_layout.h"
#include "objects/object_kinds.h"
#include "platform/message.h"
#include "platform/text/codepage.h"

namespace quern {

namespace {

// "U+00C4" for the character.
std::string CodePointText(char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    // Digits come lowest first and go in at the front, until the value is used up and there are at
    // least four: 0xC4 grows through "4", "C4" and "0C4" to "00C4". A larger value such as 0x1F600
    // keeps its five digits.
    for (auto v = static_cast<std::uint32_t>(c); v != 0 || digits.size() < 4; v >>= 4)
        digits.insert(digits.begin(), kHex[v & 0xF]);
    return "U+" + digits;
}

// A section name of no known kind counts as printing no value, so its object gets neither a code
// page finding nor one for being empty.
bool PrintsValue(const LabelObject& object) {
    const ObjectKind* kind = KindOfSection(object.name);
    return kind != nullptr && kind->printsValue;
}

// SIZE_MAX puts these findings behind those of the objects when CheckReport::Add sorts by object,
// and the section is set here because there is no object to take it from.
CheckFinding OfRecordFinding(const char* code, const Message& message) {
    return {code, SIZE_MAX, "record", message.Text(), {}, "Printer"};
}

}  // namespace

std::string_view DescriptionOf(const LabelObject& object) {
    const ObjectKind* kind = KindOfSection(object.name);
    return kind != nullptr ? kind->description : "object";
}

// codePageTold_ copies the flags before it, which works because members are initialised in the
// order the class declares them. The layout is held by reference and must outlive this object.
BuildFindings::BuildFindings(const LabelLayout& layout)
    : layout_(layout),
      placeholderTold_(static_cast<std::size_t>(layout.objects.Count()), false),
      codePageTold_(placeholderTold_) {}

// The order of the tests decides which trouble is told, as each one that applies returns at once.
std::optional<CheckFinding> BuildFindings::OfObject(const ObjectSpan& span, const LabelObject& o) {
    const HostDrawingNote& note = span.drawing;
    std::string kind(DescriptionOf(o));
    // Moves kind away, so it may run only once a call; each use is in a return. The box stays
    // empty for CheckReport::Add to fill with where the object drew.
    auto make = [&](const char* code, const Message& message) {
        return CheckFinding{code, span.object, std::move(kind), message.Text(), {}, {}};
    };
    if (!note.layoutPlaceholder.empty()) {
        // A placeholder already told still ends the search, so the tests below are not tried for
        // that object.
        if (placeholderTold_[span.object])
            return std::nullopt;
        placeholderTold_[span.object] = true;
        return make(finding::kPlaceholder,
                    Message("check-placeholder", {{"placeholder", note.layoutPlaceholder}}));
    }
    // This placeholder comes from the data, so no flag holds it back and each label that shows it
    // is told.
    if (!note.dataPlaceholder.empty()) {
        return CheckFinding{finding::kGs1,
                            span.object,
                            "GS1-128",
                            Message("check-gs1", {{"placeholder", note.dataPlaceholder},
                                                  {"symbology", note.placeholderSymbology}})
                                .Text(),
                            {},
                            {}};
    }
    if (!note.missingFile.empty()) {
        return make(finding::kMissingFile,
                    Message("check-missing-file", {{"file", Readable(note.missingFile)}}));
    }
    if (note.codePageTrouble && PrintsValue(o)) {
        const std::string& cp = layout_.Code().Name();
        // Trouble in the template is told once for each object; trouble in a record's value is
        // told for each label.
        if (note.troubleInLayout) {
            if (codePageTold_[span.object])
                return std::nullopt;
            codePageTold_[span.object] = true;
            return make(finding::kCodePage,
                        Message(note.readsAsUtf8 ? MessageId("check-layout-utf8")
                                                 : MessageId("check-layout-code-page"),
                                {{"codepage", cp}}));
        }
        return make(finding::kCodePage,
                    Message(note.readsAsUtf8 ? MessageId("check-value-utf8")
                                             : MessageId("check-value-code-page"),
                            {{"codepage", cp}}));
    }
    if (note.missingField > 0) {
        return make(finding::kFields,
                    Message(note.fieldCount == 1 ? MessageId("check-missing-field-one")
                                                 : MessageId("check-missing-field"),
                            {{"field", IntText(note.missingField)},
                             {"count", IntText(static_cast<std::int64_t>(note.fieldCount))}}));
    }
    if (note.undrawable != 0) {
        const std::u32string c(1, note.undrawable);
        // Only this name gets the wording for a character that cannot be encoded; any other is
        // reported as lacking a glyph.
        const bool barcode = note.undrawableBy == "Code 128";
        return make(
            finding::kGlyph,
            Message(barcode ? MessageId("check-cannot-encode") : MessageId("check-no-glyph"),
                    {{"character", param::ReadableText(c)},
                     {"codepoint", CodePointText(note.undrawable)},
                     {"at", IntText(static_cast<std::int64_t>(note.undrawableAt))},
                     {"by", note.undrawableBy}}));
    }
    // Equal offsets mean the object added no bytes to the label, which is a finding only where a
    // value was due.
    if (span.end == span.begin) {
        if (PrintsValue(o))
            return make(finding::kEmpty, Message("check-empty"));
        return std::nullopt;
    }
    if (note.overflow)
        return make(finding::kOverflow, Message("check-overflow"));
    return std::nullopt;
}

std::int32_t BuildFindings::OfRecord(std::string_view record, std::int64_t line,
                                     const RecordItems& items, std::vector<CheckFinding>& out) {
    // A JSON Lines record names its fields; only delimited text can be split wrongly.
    if (!layout_.IsFixedLength() && items.named == nullptr)
        Fields(record, line, out);
    // The quantity is returned even when it is zero or negative and has just been reported.
    const std::int32_t quantity = QuantityOf(layout_, record, items);
    if (quantity <= 0) {
        out.push_back(OfRecordFinding(
            finding::kQuantity, Message("check-quantity", {{"quantity", IntText(quantity)},
                                                           {"start", IntText(layout_.qtyStart)}})));
    }
    return quantity;
}

// OUT must hold the findings of this label only, since a field finding already in it silences the
// count comparison at the end.
void BuildFindings::Fields(std::string_view record, std::int64_t line,
                           std::vector<CheckFinding>& out) {
    const char d = layout_.delimiter;
    const CodePage& cp = layout_.Code();
    const std::size_t count = SplitDelimitedRecord(record, d, cp, layout_.strictDelimiter).size();
    // Zero stands for no record seen yet, so line numbers must not be zero. The first record split
    // here stays the baseline for the whole check.
    if (firstLine_ == 0) {
        firstLine_ = line;
        firstCount_ = count;
    }
    // Blanks end an unquoted field too unless StrictDelimiter=1: a field that holds a blank
    // falls apart. A record without the delimiter is left to its blanks.
    const bool blankDelimiter = static_cast<unsigned char>(d) <= 0x20;
    // With ';' as delimiter, New York;5 has two fields when split strictly but three when blanks
    // split too, and the differing counts reveal it. The unsigned cast above keeps bytes from 0x80
    // up from passing as blanks where char is signed.
    if (!layout_.strictDelimiter && !blankDelimiter && record.find(d) != std::string_view::npos) {
        const std::size_t strict = SplitDelimitedRecord(record, d, cp, true).size();
        if (strict != count) {
            out.push_back(
                OfRecordFinding(finding::kFields,
                                Message("check-blanks-split",
                                        {{"count", IntText(static_cast<std::int64_t>(count))},
                                         {"strict", IntText(static_cast<std::int64_t>(strict))}})));
            // The split by blanks explains a differing count, so the comparison with the first
            // record is left out.
            return;
        }
    }
    // A value that reads a field the record lacks has told it already, more closely.
    const bool told = std::any_of(out.begin(), out.end(), [](const CheckFinding& f) {
        return f.code == std::string_view(finding::kFields);
    });
    if (count != firstCount_ && !told) {
        out.push_back(
            OfRecordFinding(finding::kFields,
                            Message("check-field-count",
                                    {{"count", IntText(static_cast<std::int64_t>(count))},
                                     {"line", IntText(firstLine_)},
                                     {"first", IntText(static_cast<std::int64_t>(firstCount_))}})));
    }
}

// The text is in the layout's code page and has to become Unicode before ReadableText can take it.
std::string BuildFindings::Readable(const std::string& text) const {
    return param::ReadableText(layout_.Code().ToUnicode(text));
}

}  // namespace quern
