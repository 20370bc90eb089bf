// Text drawn on the host into a 1-bit image, sized to the text or laid out in a box, then
// turned by the rotation code.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/images/bitmap.h"
#include "platform/text/fonts.h"

namespace quern {

struct TextImageSpec {
    FontRequest font;
    std::int32_t extraSpacing = 0;  // dots after every character
    TextAlign align = TextAlign::Left;
    bool wordWrap = false;
    // With a box the image is the box rounded up to multiples of 8 and the text is laid out in
    // its leftmost width - 10 dots; without one the image fits the text as one line.
    bool box = false;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::int32_t rotation = 0;  // rotation code; 0 leaves the image upright
};

// Draws the text black on white from the top of its rectangle, clipped to the rectangle.
// *cut (when given) tells whether the box cut some of the text.
MonoBitmap DrawTextImage(FontEngine& fonts, const TextImageSpec& request, std::u32string_view text,
                         bool* cut = nullptr);
// The same in FONT (the request's font) into IMAGE, in the storage it has when the picture
// stays upright.
void DrawTextImage(HostFont& font, const TextImageSpec& request, std::u32string_view text,
                   bool* cut, MonoBitmap& image);

}  // namespace quern
