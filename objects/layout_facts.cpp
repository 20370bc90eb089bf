/*
 * Turns millimetre lengths into whole printer dots and stops the job when one is out of range.
 */
#include "objects/layout_facts.h"

#include <cmath>
#include <cstdio>

#include "fields/numtext.h"
#include "platform/error.h"

namespace quern {

std::int32_t LayoutFacts::RoundDots(long double dots, double mm) {
    // The negated test also refuses NaN, for which every comparison is false.
    if (!(std::fabs(dots) <= kMaxDots)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", mm);
        throw QuernError("Q112", {{"length", text}, {"limit", kMaxDots}});
    }
    return RoundHalfAway(dots);
}

std::int32_t LayoutFacts::Dots(double mm) const {
    return RoundDots(static_cast<long double>(mm) * static_cast<long double>(dotsPerMm), mm);
}

}  // namespace quern
