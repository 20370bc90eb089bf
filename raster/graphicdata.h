// From a 1-bit image to the printer's binary graphic command. Shared by every object the
// host draws (TrueType text, drawn barcodes, image files).
#pragma once

#include <cstdint>
#include <string>

#include "platform/images/bitmap.h"

namespace quern {

// n unchanged when it is a multiple of 8, zero or negative; otherwise the next multiple above.
std::int32_t RoundUpTo8(std::int32_t n);

// The image turned by rotation code 1 (90° anticlockwise), 2 (180°) or 3 (90° clockwise);
// any other code gives an empty image.
MonoBitmap RotateBitmap(const MonoBitmap& image, std::int32_t code);

// Rows top first, Width() / 8 bytes a row, the leftmost dot in the most significant bit,
// 1 = black. Columns past the last whole byte are not sent.
std::string BitmapToGraphicData(const MonoBitmap& image);
// The same data appended to out.
void AppendGraphicData(std::string& out, const MonoBitmap& image);

}  // namespace quern
