/*
 * Sizes, fills and resizes the 1-bit image. Reset does the allocation for the sized constructor,
 * and so for the new image that Resize copies into.
 */
#include "platform/images/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/error.h"

namespace quern {

MonoBitmap::MonoBitmap(int width, int height) {
    Reset(width, height);
}

void MonoBitmap::Reset(int width, int height) {
    // One side may be 0 while the other keeps its size, as a 160 x 0 text box does.
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    bits_.clear();
    // A negative side leaves the 0 x 0 image set up above.
    if (width >= 0 && height >= 0) {
        // The product needs 64 bits: 65536 x 65536 passes the side test but is 2^32 pixels.
        if (width > kMaxSide || height > kMaxSide || std::int64_t{width} * height > kMaxPixels)
            throw QuernError("Q115", {{"width", width},
                                      {"height", height},
                                      {"side", static_cast<long long>(kMaxSide)},
                                      {"pixels", static_cast<long long>(kMaxPixels)}});
        width_ = width;
        height_ = height;
        // Rounds up to whole bytes: 160 dots take 20 bytes, 161 take 21.
        stride_ = (width + 7) / 8;
        // Padding bits are set too; operator== compares whole bytes, so they must be alike in
        // equal images.
        bits_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0xFF);
    }
}

void MonoBitmap::FillRect(int x, int y, int w, int h, bool black) {
    // Clipping both ends first lets the loop use the unchecked SetPixel: x = -2, w = 5 fills
    // columns 0 to 2.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
    for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx)
            SetPixel(xx, yy, black);
    }
}

void MonoBitmap::Resize(int width, int height) {
    MonoBitmap grown(width, height);
    const int w = std::min(width, width_), h = std::min(height, height_);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            grown.SetPixel(x, y, IsBlack(x, y));
    }
    *this = std::move(grown);
}

}  // namespace quern
