#include "raster/truetype.h"

#include <algorithm>

#include "raster/graphicdata.h"

namespace quern {

// The box keeps 10 dots free at its right edge.
constexpr int kBoxRightMargin = 10;

MonoBitmap DrawTextImage(FontEngine& fonts, const TextImageSpec& spec, std::u32string_view text) {
    HostFont& font = fonts.Font(spec.font);
    const int extra = std::max(spec.extraSpacing, 0);
    MonoBitmap image;
    TextRect rect;
    if (spec.box) {
        image = MonoBitmap(RoundUpTo8(spec.boxWidth), RoundUpTo8(spec.boxHeight));
        rect = {0, 0, image.Width() - kBoxRightMargin, spec.boxHeight};
    } else {
        image = MonoBitmap(RoundUpTo8(font.TextWidth(text, extra)), RoundUpTo8(font.LineHeight()));
        rect = {0, 0, image.Width(), image.Height()};
    }
    font.DrawTextBox(image, text, rect, spec.align, spec.wordWrap, extra);
    if (spec.rotation > 0)
        image = RotateBitmap(image, spec.rotation);
    return image;
}

}  // namespace quern
