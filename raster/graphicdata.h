// From a 1-bit image to the printer's binary graphic command. Shared by every object the
// host draws (TrueType text, drawn barcodes, image files).
#pragma once

#include <cstdint>
#include <string>

#include "platform/bitmap.h"

namespace quern {

// n unchanged when it is a multiple of 8, zero or negative; otherwise the next multiple above.
std::int32_t RoundUpTo8(std::int32_t n);

// The image turned by rotation code 1 (90° anticlockwise), 2 (180°) or 3 (90° clockwise);
// any other code gives an empty image.
MonoBitmap RotateBitmap(const MonoBitmap& image, std::int32_t code);

// Rows top first, Width div 8 bytes a row, the leftmost dot in the most significant bit,
// 1 = black. Columns past the last whole byte are not sent.
std::string BitmapToGraphicData(const MonoBitmap& image);

// The graphic placement sequence: ESC "%" r, ESC "H" h, ESC "V" v (at least four digits),
// ESC "GB" with bytes per row and bands of eight rows (at least three digits each), then the
// graphic data. h and v are the values sent (the caller's dot positions plus 1).
void AppendGraphicPlacement(std::string& out, std::int32_t rotation, std::int32_t h, std::int32_t v,
                            const MonoBitmap& image);

}  // namespace quern
