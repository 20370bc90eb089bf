// The picture of one label as the printer would print it: one bit a dot, covering the print
// area from its top-left dot. Drawing is clipped to the picture.
#pragma once

#include <cstdint>

#include "platform/bitmap.h"

namespace quern {

// A half-open rectangle of dots: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct DotRect {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Where an object stands: its anchor dot and its direction (0 upright, 1 turned 90°
// anticlockwise, 2 turned 180°, 3 turned 90° clockwise). Objects are drawn in their own
// upright coordinates (u across, v down from the anchor) and turn about the anchor's
// top-left corner.
struct Placement {
    std::int64_t x = 0, y = 0;
    int direction = 0;

    DotRect ToCanvas(const DotRect& local) const;
};

class PreviewCanvas {
  public:
    // A white picture of that size; the memory of the previous picture is reused.
    void Reset(int width, int height);

    int Width() const { return ink_.Width(); }
    int Height() const { return ink_.Height(); }
    const MonoBitmap& Ink() const { return ink_; }
    bool IsInk(int x, int y) const { return ink_.IsBlack(x, y); }

    void Fill(const DotRect& r);
    void Invert(const DotRect& r);
    // Copies the area (clipped to the picture) to the rectangle whose top-left is (x, y).
    void Copy(const DotRect& from, std::int64_t x, std::int64_t y);

  private:
    DotRect Clip(const DotRect& r) const;

    MonoBitmap ink_;
};

}  // namespace quern
