/*
 * Gives the label objects what they need while they write their commands. Many methods only pass
 * on a setting or service of the layout or the render cache; the others turn millimetres into dots
 * or compose an object's value for one record. The composing methods end in AppendValue, and those
 * named for command text also refuse an ESC that comes with the record. The buffer variants share
 * one buffer in the cache, so their results are short-lived.
 */
#include "layout/job_context.h"

#include "commands/codes.h"
#include "fields/numtext.h"
#include "layout/label_layout.h"
#include "layout/render_cache.h"
#include "platform/error.h"

namespace quern {

// The record format is asked once here, so AppendValue need not ask the layout for each value.
JobContext::JobContext(const LabelLayout& layout, RenderCache& cache)
    : layout_(layout), cache_(cache), fixedLength_(layout.IsFixedLength()) {}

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
    return layout_.Environment().debugPngDir;
}

const std::string& JobContext::ProgramFolder() const {
    return layout_.Environment().programFolder;
}

FileLookup JobContext::FindFile(const std::string& name, const std::string& where) const {
    return layout_.FindFile(name, where);
}

std::int32_t JobContext::Dots(double mm) const {
    return layout_.Dots(mm);
}

// At 8 dots per mm, 10 mm with an offset of 5 is 80 + 5 = 85, and the 1 added after rounding makes
// 86. Adding the offset after rounding could give another dot when mm falls between dots.
std::int32_t JobContext::HorizontalDots(std::int32_t offsetDots, double mm) const {
    return LabelLayout::RoundDots(
               static_cast<long double>(mm) * static_cast<long double>(layout_.dotsPerMm) +
                   offsetDots,
               mm) +
           1;
}

// The offset and the added 1 apply to the horizontal position only.
DotPosition JobContext::PositionOf(const LabelObject& object) const {
    return {HorizontalDots(layout_.horizontalOffsetDots, object.horizontalMm),
            layout_.Dots(object.verticalMm)};
}

DotPosition JobContext::CommandPositionOf(const LabelObject& object) const {
    const DotPosition at = PositionOf(object);
    return {at.h + object.positionAdds.h, at.v + object.positionAdds.v};
}

void JobContext::RefuseOutputFile(const std::string& path) const {
    layout_.Environment().RefuseOutputs(path);
}

std::string JobContext::ComposeCommandText(const ValueTemplate& tpl, char valueType,
                                           std::string_view record) const {
    std::string value = ComposeValue(tpl, valueType, record);
    // The command ends at the next ESC: one from the data would start commands of its own.
    // The layout's own texts are trusted and may hold one.
    if (record.find(code::kEsc) != std::string_view::npos)
        RefuseEscape(value);
    return value;
}

// Checks only what this call appended: `out` may already hold earlier commands, whose own ESC
// bytes would otherwise be refused. When it throws, the refused text is still in `out`.
void JobContext::AppendCommandText(std::string& out, const ValueTemplate& tpl, char valueType,
                                   std::string_view record) const {
    const std::size_t from = out.size();
    AppendValue(out, tpl, valueType, record);
    if (record.find(code::kEsc) != std::string_view::npos)
        RefuseEscape(std::string_view(out).substr(from));
}

// The view points into the cache's value buffer, so use or copy it before the next value is
// composed there.
std::string_view JobContext::CommandTextInBuffer(const ValueTemplate& tpl, char valueType,
                                                 std::string_view record) const {
    const std::string_view value = ComposeInBuffer(tpl, valueType, record);
    // Looks at the record first, then at the value. A record with an ESC in a field that this
    // value does not use still passes.
    if (record.find(code::kEsc) != std::string_view::npos)
        RefuseEscape(value);
    return value;
}

// Throws Q114 on the first ESC and otherwise does nothing. It cannot tell where an ESC came from,
// so callers look at the record before calling it.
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
    if (fixedLength_)
        AppendFixedValue(out, tpl, valueType, record);
    else
        AppendDelimitedValue(out, tpl, valueType, layout_.delimiter, record, layout_.Code(),
                             layout_.strictDelimiter);
}

std::string_view JobContext::ComposeInBuffer(const ValueTemplate& tpl, char valueType,
                                             std::string_view record) const {
    // Cleared and filled again on each call, which overwrites the text behind any view returned
    // earlier.
    std::string& buffer = cache_.ValueBuffer();
    buffer.clear();
    AppendValue(buffer, tpl, valueType, record);
    return buffer;
}

}  // namespace quern
