// The EAN-13 symbol drawn on the host: one dot a module, stretched to the wanted width, with
// the human-readable digits set in a host font.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/images/bitmap.h"
#include "platform/text/fonts.h"

namespace quern {

// The 95 modules of the symbol for 13 digits (the leading digit first): true = bar.
std::array<bool, 95> Ean13Modules(const std::array<int, 13>& digits);

// The image stretched or shrunk horizontally to `width` dots, nearest neighbour: destination
// column x shows source column floor(x × source width / width). When shrinking, every source
// column that falls on one destination column counts, and black wins.
MonoBitmap StretchBarsToWidth(const MonoBitmap& image, std::int32_t width);

struct Ean13Drawing {
    std::int32_t width = 0;              // dots over the 95 modules
    std::int32_t height = 0;             // data bars, at least 8 dots
    std::int32_t guardBarExtension = 0;  // how much longer the guard bars are, with readable digits
    bool readable = true;
    std::int32_t fontTop = 0;   // gap between the data bars and the digits
    std::int32_t fontLeft = 0;  // shift of the two six-digit groups to the right
    FontRequest font;           // the digits' font
};

// The symbol of the value: its check digit is appended over its last 12 characters and the
// first 13 characters are drawn. Not enough digits raise the integer conversion error.
// With readable digits the leading digit stands left of the bars and the two groups of six
// under the two halves.
MonoBitmap DrawEAN13Bitmap(std::string_view value, const Ean13Drawing& drawing, FontEngine& fonts);

}  // namespace quern
