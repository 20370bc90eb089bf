// The picture of one label as the printer would print it: one bit a dot, covering the print
// area from its top-left dot. Drawing is clipped to the picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/images/bitmap.h"
#include "platform/text/monoface.h"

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

// What FillRuns charges for runs that lie wholly on the picture, and the stored bytes it
// touches for each place of the runs' origin within a byte (x & 7): kept with a graphic's runs
// for FillGraphic.
struct RunsCharge {
    std::int64_t cost = 0;
    std::array<std::int64_t, 8> spanned{};
};
RunsCharge ChargeOf(std::span<const InkRun> runs);

// Drawing work is bounded per picture so that a few bytes of commands cannot keep the preview
// busy for hours: every Fill, Invert and Copy (and any Spend) costs the dots it touches after
// clipping, each row at least a stored byte's eight dots (what a row costs to touch however
// narrow it is), so one operation costs at most the picture's stored area, and a picture may
// spend at most kWorkPerArea times its area in all. Past that, further operations are skipped
// and return false; the caller notes it. The stored bytes an operation reads and writes grow
// with what it is charged, never with the picture's width.
class PreviewCanvas {
  public:
    static constexpr std::int64_t kWorkPerArea = 16;

    // A white picture of that size with its full work budget; the memory of the previous
    // picture is reused.
    void Reset(int width, int height);

    int Width() const { return ink_.Width(); }
    int Height() const { return ink_.Height(); }
    const MonoBitmap& Ink() const { return ink_; }
    bool IsInk(int x, int y) const { return ink_.IsBlack(x, y); }

    // False when the budget did not allow the operation and nothing was drawn.
    bool Fill(const DotRect& r);
    // Fills each run, moved by (dx, dy), as Fill would one after another: at once when the
    // budget allows them all. False when the budget refused some (which are not drawn); with
    // `refused`, how many.
    bool FillRuns(std::span<const InkRun> runs, std::int64_t dx, std::int64_t dy,
                  int* refused = nullptr);
    // Draws a graphic's rows as FillRuns of its runs would, at a byte's work a byte: DATA holds
    // rows of ACROSS bytes (1 ink, the leftmost dot in the highest bit), moved by (dx, dy);
    // CHARGE is ChargeOf its runs. False, drawing nothing, when the rows do not lie wholly on
    // the picture or the budget does not allow them all.
    bool FillGraphic(std::string_view data, std::int64_t across, std::int64_t dx, std::int64_t dy,
                     const RunsCharge& charge);
    // Fills the rectangles as Fill would one after another. Where they all span the same rows
    // (the bars of a barcode, a row of modules) and the budget allows them all, the first row
    // is made once and laid over the others. False when the budget refused some; with
    // `refused`, how many.
    bool FillBars(std::span<const DotRect> bars, int* refused = nullptr);
    bool Invert(const DotRect& r);
    // Copies the area (clipped to the picture) to the rectangle whose top-left is (x, y).
    bool Copy(const DotRect& from, std::int64_t x, std::int64_t y);
    // Takes `dots` of work from the budget (work done outside the canvas that grows with an
    // area, such as drawing a glyph); false, taking nothing, when too little is left.
    bool Spend(std::int64_t dots);
    // Stored bytes that Fill, Invert and Copy read and wrote since the last Reset.
    std::int64_t BytesTouched() const { return bytesTouched_; }

  private:
    DotRect Clip(const DotRect& r) const;

    MonoBitmap ink_;
    std::int64_t workLeft_ = 0;
    std::int64_t bytesTouched_ = 0;
};

}  // namespace quern
