/*
 * Gives a label object's command code its dot positions, file lookups and field values for one
 * record, asking LayoutFacts for layout facts and RenderCache for fonts and the value buffer.
 * Values take one of two routes: FieldView hands back a slice of a fixed-length record without
 * copying, and AppendValue composes anything else. The command-text methods add an ESC check on
 * top, which runs only when RecordHoldsEscape says the record has one. When the cache has a
 * drawing note, both routes report the value to NoteValue, so a new route must do so too.
 */
#include "objects/job_context.h"

#include <algorithm>
#include <functional>

#include "commands/codes.h"
#include "fields/code128.h"
#include "fields/numtext.h"
#include "objects/label_object.h"
#include "objects/layout_facts.h"
#include "objects/render_cache.h"
#include "platform/error.h"
#include "platform/text/codepage.h"

namespace quern {

// Layout, cache and items are kept by reference or pointer, so they must outlive the context;
// whether records are fixed-length is read once, here.
JobContext::JobContext(const LayoutFacts& layout, RenderCache& cache, const RecordItems* items)
    : layout_(layout), cache_(cache), fixedLength_(layout.IsFixedLength()), items_(items) {}

bool JobContext::RecordHoldsEscape(std::string_view record) const {
    // JSON Lines data holds an ESC only in its values, escaped.
    if (items_ != nullptr && items_->named != nullptr)
        return items_->named->Holds(code::kEsc);
    // When noEscape is false it proves nothing by itself, so the bytes are then searched.
    if (items_ != nullptr && items_->scan.noEscape)
        return false;
    return record.find(code::kEsc) != std::string_view::npos;
}

FontEngine& JobContext::Fonts() const {
    return cache_.Fonts();
}

double JobContext::DotsPerMm() const {
    return layout_.dotsPerMm;
}

double JobContext::LabelWidthMm() const {
    return layout_.labelWidthMm;
}

const CodePage& JobContext::Code() const {
    return layout_.Code();
}

const std::string& JobContext::PictureFolder() const {
    return layout_.PictureFolder();
}

const std::string& JobContext::ProgramFolder() const {
    return layout_.ProgramFolder();
}

FileLookup JobContext::FindFile(const std::string& name, const std::string& where) const {
    return layout_.FindFile(name, where);
}

std::int32_t JobContext::Dots(double mm) const {
    return layout_.Dots(mm);
}

std::int32_t JobContext::HorizontalDots(std::int32_t offsetDots, double mm) const {
    // At 8 dots per mm with an offset of 5 dots, 10 mm gives 80 + 5 = 85, and 86 is returned.
    return LayoutFacts::RoundDots(
               static_cast<long double>(mm) * static_cast<long double>(layout_.dotsPerMm) +
                   offsetDots,
               mm) +
           1;
}

DotPosition JobContext::PositionOf(const LabelObject& object) const {
    return {HorizontalDots(layout_.horizontalOffsetDots, object.horizontalMm),
            layout_.Dots(object.verticalMm)};
}

DotPosition JobContext::CommandPositionOf(const LabelObject& object) const {
    const DotPosition at = PositionOf(object);
    return {at.h + object.positionAdds.h, at.v + object.positionAdds.v};
}

void JobContext::RefuseOutputFile(const std::string& path) const {
    layout_.RefuseOutputs(path);
}

std::string JobContext::ComposeCommandText(const ValueTemplate& tpl, char valueType,
                                           std::string_view record) const {
    std::string value = ComposeValue(tpl, valueType, record);
    // The command ends at the next ESC: one from the data would start commands of its own.
    // The layout's own texts are trusted and may hold one.
    if (RecordHoldsEscape(record))
        RefuseEscape(value);
    return value;
}

void JobContext::AppendCommandText(std::string& out, const ValueTemplate& tpl, char valueType,
                                   std::string_view record) const {
    if (std::string_view field; FieldView(tpl, valueType, record, field)) {
        // The field is checked before it is appended, so a refusal here leaves out as it was; on
        // the general path below the value is already in out when the error is raised.
        if (RecordHoldsEscape(record))
            RefuseEscape(field);
        out += field;
        return;
    }
    // Text already in out may hold ESC bytes of its own commands, so only the part from here on is
    // checked.
    const std::size_t from = out.size();
    AppendValue(out, tpl, valueType, record);
    if (RecordHoldsEscape(record))
        RefuseEscape(std::string_view(out).substr(from));
}

std::string_view JobContext::CommandTextInBuffer(const ValueTemplate& tpl, char valueType,
                                                 std::string_view record) const {
    const std::string_view value = ComposeInBuffer(tpl, valueType, record);
    if (RecordHoldsEscape(record))
        RefuseEscape(value);
    return value;
}

bool JobContext::IsCode128Value(std::string_view value, std::string_view record) const {
    // std::less_equal orders pointers into unrelated buffers, which a plain <= does not promise to
    // do. A value composed in a buffer lies outside the record and is read in full below.
    const bool inRecord =
        std::less_equal<>()(record.data(), value.data()) &&
        std::less_equal<>()(value.data() + value.size(), record.data() + record.size());
    if (inRecord && items_ != nullptr && items_->scan.code128Text)
        return true;
    // A false code128Text speaks for the record as a whole, so this value may still pass.
    return IsCode128Text(value);
}

void RefuseEscape(std::string_view commandText) {
    if (commandText.find(code::kEsc) != std::string_view::npos)
        throw QuernError("Q114");
}

std::string JobContext::ComposeValue(const ValueTemplate& tpl, char valueType,
                                     std::string_view record) const {
    std::string value;
    AppendValue(value, tpl, valueType, record);
    return value;
}

void JobContext::AppendValue(std::string& out, const ValueTemplate& tpl, char valueType,
                             std::string_view record) const {
    // out may already hold text and may move as it grows, so the new value is marked by offset and
    // viewed only after the append.
    const std::size_t from = out.size();
    if (fixedLength_)
        AppendFixedValue(out, tpl, valueType, record, items_);
    else
        AppendDelimitedValue(out, tpl, valueType, layout_.delimiter, record, layout_.Code(),
                             layout_.strictDelimiter, items_);
    if (HostDrawingNote* note = cache_.DrawingNote())
        NoteValue(*note, tpl, record, std::string_view(out).substr(from));
}

void JobContext::NoteValue(HostDrawingNote& note, const ValueTemplate& tpl, std::string_view record,
                           std::string_view value) const {
    // The latest placeholder replaces an earlier one, while the missing field and the code page
    // trouble below keep the first case found.
    if (!tpl.placeholder.empty())
        note.layoutPlaceholder = tpl.placeholder;
    // JSON Lines records name their fields: only delimited text can lack one.
    const bool delimitedText = !fixedLength_ && (items_ == nullptr || items_->named == nullptr);
    if (delimitedText && note.missingField == 0) {
        std::int32_t highest = 0;
        for (const TemplatePiece& piece : tpl.pieces) {
            if (!piece.literal && piece.field)
                highest = std::max(highest, *piece.field);
        }
        // The record is split again only when the template reads a numbered field. Fields 2 and 7
        // against a record of 5 give missingField 7 and fieldCount 5.
        if (highest > 0) {
            const std::size_t count = SplitDelimitedRecord(record, layout_.delimiter,
                                                           layout_.Code(), layout_.strictDelimiter)
                                          .size();
            if (static_cast<std::size_t>(highest) > count) {
                note.missingField = highest;
                note.fieldCount = count;
            }
        }
    }
    if (note.codePageTrouble)
        return;
    // Text that reads as UTF-8 is UTF-8 whatever else it might be in another code page.
    const CodePage& code = layout_.Code();
    const auto trouble = [&](std::string_view text, bool& utf8) {
        utf8 = code.CharKind() != CodePage::Kind::Utf8 && IsUtf8BeyondAscii(text);
        return utf8 || code.FirstInvalid(text) != std::string_view::npos;
    };
    bool utf8 = false;
    if (!trouble(value, utf8))
        return;
    note.codePageTrouble = true;
    note.readsAsUtf8 = utf8;
    note.troubleValue = value;
    // A text of the layout's own is the layout's fault, whatever the record.
    for (const TemplatePiece& piece : tpl.pieces) {
        bool pieceUtf8 = false;
        if (piece.literal && trouble(piece.text, pieceUtf8)) {
            // The literal's own UTF-8 reading replaces the value's, while troubleValue stays the
            // whole composed value.
            note.troubleInLayout = true;
            note.readsAsUtf8 = pieceUtf8;
            return;
        }
    }
}

bool JobContext::FieldView(const ValueTemplate& tpl, char valueType, std::string_view record,
                           std::string_view& field) const {
    if (!fixedLength_ || !FixedFieldView(tpl, valueType, record, field))
        return false;
    // AppendValue does not run for a field found this way, so without this call the note would
    // miss it.
    if (HostDrawingNote* note = cache_.DrawingNote())
        NoteValue(*note, tpl, record, field);
    return true;
}

std::string_view JobContext::ComposeInBuffer(const ValueTemplate& tpl, char valueType,
                                             std::string_view record) const {
    if (std::string_view field; FieldView(tpl, valueType, record, field))
        return field;
    // A second composed value overwrites the first in this shared buffer; a view of the record
    // returned above does not touch it.
    std::string& buffer = cache_.ValueBuffer();
    buffer.clear();
    AppendValue(buffer, tpl, valueType, record);
    return buffer;
}

}  // namespace quern
