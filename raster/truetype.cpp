/*
 * Draws text in a host font into a 1-bit image and turns the result. Sizing, drawing and the cut
 * report all work on the upright image; rotation comes last.
 */
#include "raster/truetype.h"

#include <algorithm>

#include "raster/graphicdata.h"

namespace quern {

// The box keeps 10 dots free at its right edge.
constexpr int kBoxRightMargin = 10;

MonoBitmap DrawTextImage(FontEngine& fonts, const TextImageSpec& request, std::u32string_view text,
                         bool* cut) {
    MonoBitmap image;
    DrawTextImage(fonts.Font(request.font), request, text, cut, image);
    return image;
}

void DrawTextImage(HostFont& font, const TextImageSpec& request, std::u32string_view text,
                   bool* cut, MonoBitmap& image) {
    // Measuring and drawing share this value, so the image fits the spaced text; negative spacing
    // counts as none.
    const int extra = std::max(request.extraSpacing, 0);
    TextRect rect;
    if (request.box) {
        image.Reset(RoundUpTo8(request.boxWidth), RoundUpTo8(request.boxHeight));
        // The width is the rounded one, the height the one asked for: a 101 x 50 box gives a 104 x
        // 56 image and a 94 x 50 rectangle.
        rect = {0, 0, image.Width() - kBoxRightMargin, request.boxHeight};
    } else {
        image.Reset(RoundUpTo8(font.TextWidth(text, extra)), RoundUpTo8(font.LineHeight()));
        rect = {0, 0, image.Width(), image.Height()};
    }
    const bool fits = font.DrawTextBox(image, text, rect, request.align, request.wordWrap, extra);
    if (cut != nullptr)
        *cut = request.box && !fits;
    if (request.rotation > 0)
        image = RotateBitmap(image, request.rotation);
}

}  // namespace quern
