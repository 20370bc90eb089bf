#include "layout/job_context.h"

#include "fields/numtext.h"
#include "layout/label_layout.h"
#include "layout/render_cache.h"

namespace quern {

JobContext::JobContext(const LabelLayout& layout, RenderCache& cache)
    : layout_(layout), cache_(cache), fixedLength_(layout.IsFixedLength()) {}

FontEngine& JobContext::Fonts() const {
    return cache_.Fonts();
}

std::int32_t JobContext::Dots(double mm) const {
    return layout_.Dots(mm);
}

std::int32_t JobContext::HorizontalDots(std::int32_t offsetDots, double mm) const {
    return RoundHalfAway(static_cast<long double>(mm) *
                             static_cast<long double>(layout_.dotsPerMm) +
                         offsetDots) +
           1;
}

DotPosition JobContext::PositionOf(const LabelObject& object) const {
    return {HorizontalDots(layout_.horizontalOffsetDots, object.horizontalMm),
            layout_.Dots(object.verticalMm)};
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
    std::string& buffer = cache_.ValueBuffer();
    buffer.clear();
    AppendValue(buffer, tpl, valueType, record);
    return buffer;
}

}  // namespace quern
