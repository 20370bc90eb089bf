/*
 * Fills, inverts and copies rectangles in a one-bit picture whose stored 0 is ink.
 * Placement::ToCanvas turns an object's own coordinates into the canvas coordinates that the
 * drawing methods take. Those methods clip first and narrow the 64-bit coordinates to int only
 * afterwards. Fill and Invert then change whole bytes through ForSpan, while Copy goes dot by dot.
 */
#include "preview/canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quern {

DotRect Placement::ToCanvas(const DotRect& r) const {
    switch (direction) {
        case 1:  // (u, v) -> (x + v, y - 1 - u)
            // The ends swap because u runs against y. With the anchor at (10, 50), {0, 0, 3, 2}
            // becomes {10, 47, 12, 50}: two wide, three high.
            return {x + r.y0, y - r.x1, x + r.y1, y - r.x0};
        case 2:  // (u, v) -> (x - 1 - u, y - 1 - v)
            return {x - r.x1, y - r.y1, x - r.x0, y - r.y0};
        case 3:  // (u, v) -> (x - 1 - v, y + u)
            return {x - r.y1, y + r.x0, x - r.y0, y + r.x1};
        default:
            return {x + r.x0, y + r.y0, x + r.x1, y + r.y1};
    }
}

void PreviewCanvas::Reset(int width, int height) {
    if (ink_.Width() == width && ink_.Height() == height) {
        for (int y = 0; y < height; ++y)
            std::memset(ink_.Row(y), 0xFF, static_cast<std::size_t>(ink_.Stride()));
    } else {
        ink_ = MonoBitmap(width, height);
    }
}

// A rectangle wholly outside comes back with its ends crossed: columns 120 to 130 in a width of
// 100 give x0 120 and x1 100. Callers must test Empty() before using it.
DotRect PreviewCanvas::Clip(const DotRect& r) const {
    return {std::max<std::int64_t>(r.x0, 0), std::max<std::int64_t>(r.y0, 0),
            std::min<std::int64_t>(r.x1, Width()), std::min<std::int64_t>(r.y1, Height())};
}

namespace {

// Applies op to the bits of dots x0 to x1 - 1 of a stored row (stored 0 = ink).
template <typename Op>
void ForSpan(std::uint8_t* row, int x0, int x1, Op op) {
    // Needs 0 <= x0 < x1. For x0 = 3 and x1 = 13, head is 0x1F (dots 3 to 7) and tail 0xF8 (dots 8
    // to 12).
    int first = x0 >> 3;
    const int last = (x1 - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFF >> (x0 & 7));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
    // One byte holds both ends, so the masks are joined and op runs once; two calls would make
    // Invert flip the shared dots back.
    if (first == last) {
        op(row[first], static_cast<std::uint8_t>(head & tail));
        return;
    }
    op(row[first], head);
    for (++first; first < last; ++first)
        op(row[first], 0xFF);
    op(row[last], tail);
}

}  // namespace

void PreviewCanvas::Fill(const DotRect& r) {
    const DotRect c = Clip(r);
    if (c.Empty())
        return;
    for (auto y = c.y0; y < c.y1; ++y) {
        ForSpan(ink_.Row(static_cast<int>(y)), static_cast<int>(c.x0), static_cast<int>(c.x1),
                [](std::uint8_t& b, std::uint8_t mask) { b &= static_cast<std::uint8_t>(~mask); });
    }
}

void PreviewCanvas::Invert(const DotRect& r) {
    const DotRect c = Clip(r);
    if (c.Empty())
        return;
    for (auto y = c.y0; y < c.y1; ++y) {
        ForSpan(ink_.Row(static_cast<int>(y)), static_cast<int>(c.x0), static_cast<int>(c.x1),
                [](std::uint8_t& b, std::uint8_t mask) { b ^= mask; });
    }
}

void PreviewCanvas::Copy(const DotRect& from, std::int64_t x, std::int64_t y) {
    const DotRect src = Clip(from);
    if (src.Empty())
        return;
    // The source is read whole first, so that overlapping areas copy as they were.
    const auto w = static_cast<int>(src.x1 - src.x0), h = static_cast<int>(src.y1 - src.y0);
    std::vector<bool> bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            bits[static_cast<std::size_t>(j) * w + i] =
                ink_.IsBlack(static_cast<int>(src.x0) + i, static_cast<int>(src.y0) + j);
        }
    }
    // What clipping cut from the source's left or top moves the target equally: from.x0 = -4 and x
    // = 10 give dx = 14.
    const std::int64_t dx = x + (src.x0 - from.x0), dy = y + (src.y0 - from.y0);
    const DotRect to = Clip({dx, dy, dx + w, dy + h});
    for (auto ty = to.y0; ty < to.y1; ++ty) {
        for (auto tx = to.x0; tx < to.x1; ++tx) {
            const auto i = static_cast<std::size_t>(tx - dx), j = static_cast<std::size_t>(ty - dy);
            // Paper is written as well as ink, so the copy replaces what was there.
            ink_.SetPixel(static_cast<int>(tx), static_cast<int>(ty), bits[j * w + i]);
        }
    }
}

}  // namespace quern
