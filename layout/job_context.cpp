#include "layout/job_context.h"

#include "fields/numtext.h"
#include "layout/label_layout.h"
#include "layout/render_cache.h"

namespace quern {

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
    if (layout_.IsFixedLength())
        return ComposeFixedValue(tpl, valueType, record);
    return ComposeDelimitedValue(tpl, valueType, layout_.delimiter, record, layout_.Code());
}

}  // namespace quern
