#include "interpreter/canvas.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace quern {

DotRect Placement::ToCanvas(const DotRect& r) const {
    switch (direction) {
        case 1:  // (u, v) -> (x + v, y - 1 - u)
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
    workLeft_ = kWorkPerArea * width * height;
    bytesTouched_ = 0;
}

bool PreviewCanvas::Spend(std::int64_t dots) {
    if (dots > workLeft_)
        return false;
    workLeft_ -= std::max<std::int64_t>(dots, 0);
    return true;
}

DotRect PreviewCanvas::Clip(const DotRect& r) const {
    return {std::max<std::int64_t>(r.x0, 0), std::max<std::int64_t>(r.y0, 0),
            std::min<std::int64_t>(r.x1, Width()), std::min<std::int64_t>(r.y1, Height())};
}

namespace {

// Applies op to the bits of dots x0 to x1 - 1 of a stored row (stored 0 = ink).
template <typename Op>
void ForSpan(std::uint8_t* row, int x0, int x1, Op op) {
    int first = x0 >> 3;
    const int last = (x1 - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFF >> (x0 & 7));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
    if (first == last) {
        op(row[first], static_cast<std::uint8_t>(head & tail));
        return;
    }
    op(row[first], head);
    for (++first; first < last; ++first)
        op(row[first], 0xFF);
    op(row[last], tail);
}

// The eight stored bits of `row` (of `size` bytes) from bit `bit` on, for bit >= -7; bits
// before the row's start read as 0.
std::uint8_t EightBits(const std::uint8_t* row, std::size_t size, std::int64_t bit) {
    if (bit < 0)
        return static_cast<std::uint8_t>(row[0] >> -bit);
    const auto at = static_cast<std::size_t>(bit >> 3);
    const int shift = static_cast<int>(bit & 7);
    if (shift == 0)
        return row[at];
    const unsigned next = at + 1 < size ? row[at + 1] : 0;
    return static_cast<std::uint8_t>((row[at] << shift) | (next >> (8 - shift)));
}

// What touching the dots of the rectangle costs: its area, each row at least eight dots.
std::int64_t Cost(const DotRect& r) {
    return std::max<std::int64_t>(r.x1 - r.x0, 8) * (r.y1 - r.y0);
}

// Stored bytes a row of dots x0 to x1 - 1 spans.
std::int64_t BytesSpanned(std::int64_t x0, std::int64_t x1) {
    return ((x1 - 1) >> 3) - (x0 >> 3) + 1;
}

}  // namespace

bool PreviewCanvas::Fill(const DotRect& r) {
    const DotRect c = Clip(r);
    if (c.Empty())
        return true;
    if (!Spend(Cost(c)))
        return false;
    for (auto y = c.y0; y < c.y1; ++y) {
        ForSpan(ink_.Row(static_cast<int>(y)), static_cast<int>(c.x0), static_cast<int>(c.x1),
                [](std::uint8_t& b, std::uint8_t mask) { b &= static_cast<std::uint8_t>(~mask); });
    }
    bytesTouched_ += BytesSpanned(c.x0, c.x1) * (c.y1 - c.y0);
    return true;
}

bool PreviewCanvas::FillRuns(std::span<const InkRun> runs, std::int64_t dx, std::int64_t dy,
                             int* refused) {
    const auto rectOf = [&](const InkRun& r) {
        return Clip({dx + r.x0, dy + r.y, dx + r.x1, dy + r.y + 1});
    };
    std::int64_t cost = 0;
    for (const InkRun& r : runs) {
        const DotRect c = rectOf(r);
        if (!c.Empty())
            cost += Cost(c);
    }
    if (cost > workLeft_) {
        // Not all of them: each as its own Fill, so that those the budget still allows are drawn.
        int failed = 0;
        for (const InkRun& r : runs) {
            if (!Fill({dx + r.x0, dy + r.y, dx + r.x1, dy + r.y + 1}))
                ++failed;
        }
        if (refused != nullptr)
            *refused = failed;
        return failed == 0;
    }
    workLeft_ -= cost;
    for (const InkRun& r : runs) {
        const DotRect c = rectOf(r);
        if (c.Empty())
            continue;
        ForSpan(ink_.Row(static_cast<int>(c.y0)), static_cast<int>(c.x0), static_cast<int>(c.x1),
                [](std::uint8_t& b, std::uint8_t mask) { b &= static_cast<std::uint8_t>(~mask); });
        bytesTouched_ += BytesSpanned(c.x0, c.x1);
    }
    if (refused != nullptr)
        *refused = 0;
    return true;
}

RunsCharge ChargeOf(std::span<const InkRun> runs) {
    RunsCharge charge;
    for (const InkRun& r : runs) {
        charge.cost += Cost({r.x0, r.y, r.x1, r.y + 1});
        for (int shift = 0; shift < 8; ++shift)
            charge.spanned[static_cast<std::size_t>(shift)] +=
                BytesSpanned(r.x0 + shift, r.x1 + shift);
    }
    return charge;
}

bool PreviewCanvas::FillGraphic(std::string_view data, std::int64_t across, std::int64_t dx,
                                std::int64_t dy, const RunsCharge& charge) {
    if (across <= 0 || charge.cost > workLeft_)
        return false;
    const std::int64_t rows = static_cast<std::int64_t>(data.size()) / across;
    const std::int64_t lastRow =
        static_cast<std::int64_t>(data.size()) % across != 0 ? rows : rows - 1;
    if (dx < 0 || dy < 0 || dx + across * 8 > Width() || dy + lastRow + 1 > Height())
        return false;
    workLeft_ -= charge.cost;
    bytesTouched_ += charge.spanned[static_cast<std::size_t>(dx & 7)];
    const int shift = static_cast<int>(dx & 7);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::int64_t y = 0; y <= lastRow; ++y) {
        const std::int64_t start = y * across;
        const std::int64_t n =
            std::min<std::int64_t>(across, static_cast<std::int64_t>(data.size()) - start);
        std::uint8_t* to = ink_.Row(static_cast<int>(dy + y)) + (dx >> 3);
        const std::uint8_t* from = bytes + start;
        if (shift == 0) {
            for (std::int64_t i = 0; i < n; ++i)
                to[i] &= static_cast<std::uint8_t>(~from[i]);
            continue;
        }
        // Each byte's dots fall over two bytes of the row; the last spills only its ink, and
        // ink never lies past the picture (the rows lie wholly on it).
        for (std::int64_t i = 0; i < n; ++i) {
            if (from[i] == 0)
                continue;
            to[i] &= static_cast<std::uint8_t>(~(from[i] >> shift));
            to[i + 1] &= static_cast<std::uint8_t>(~(from[i] << (8 - shift)));
        }
    }
    return true;
}

bool PreviewCanvas::FillBars(std::span<const DotRect> bars, int* refused) {
    std::int64_t cost = 0, y0 = 0, y1 = 0;
    int first = INT_MAX, last = -1;
    bool sameRows = true;
    for (const DotRect& bar : bars) {
        const DotRect c = Clip(bar);
        if (c.Empty())
            continue;
        cost += Cost(c);
        if (last < 0) {
            y0 = c.y0;
            y1 = c.y1;
        } else if (c.y0 != y0 || c.y1 != y1) {
            sameRows = false;
        }
        first = std::min(first, static_cast<int>(c.x0 >> 3));
        last = std::max(last, static_cast<int>((c.x1 - 1) >> 3));
    }
    if (last < 0) {
        if (refused != nullptr)
            *refused = 0;
        return true;
    }
    if (!sameRows || cost > workLeft_) {
        int failed = 0;
        for (const DotRect& bar : bars) {
            if (!Fill(bar))
                ++failed;
        }
        if (refused != nullptr)
            *refused = failed;
        return failed == 0;
    }
    workLeft_ -= cost;
    // The row of every bar, over the stored bytes they span, then each row of them.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(last - first + 1), 0xFF);
    std::int64_t spanned = 0;
    for (const DotRect& bar : bars) {
        const DotRect c = Clip(bar);
        if (c.Empty())
            continue;
        ForSpan(row.data(), static_cast<int>(c.x0) - 8 * first, static_cast<int>(c.x1) - 8 * first,
                [](std::uint8_t& b, std::uint8_t mask) { b &= static_cast<std::uint8_t>(~mask); });
        spanned += BytesSpanned(c.x0, c.x1);
    }
    for (auto y = y0; y < y1; ++y) {
        std::uint8_t* to = ink_.Row(static_cast<int>(y)) + first;
        for (std::size_t b = 0; b < row.size(); ++b)
            to[b] &= row[b];
    }
    bytesTouched_ += spanned * (y1 - y0);
    if (refused != nullptr)
        *refused = 0;
    return true;
}

bool PreviewCanvas::Invert(const DotRect& r) {
    const DotRect c = Clip(r);
    if (c.Empty())
        return true;
    if (!Spend(Cost(c)))
        return false;
    for (auto y = c.y0; y < c.y1; ++y) {
        ForSpan(ink_.Row(static_cast<int>(y)), static_cast<int>(c.x0), static_cast<int>(c.x1),
                [](std::uint8_t& b, std::uint8_t mask) { b ^= mask; });
    }
    bytesTouched_ += BytesSpanned(c.x0, c.x1) * (c.y1 - c.y0);
    return true;
}

bool PreviewCanvas::Copy(const DotRect& from, std::int64_t x, std::int64_t y) {
    const DotRect src = Clip(from);
    if (src.Empty())
        return true;
    // Where the source's top-left dot lands, and the part of the picture it covers.
    const std::int64_t dx = x + (src.x0 - from.x0), dy = y + (src.y0 - from.y0);
    const DotRect to = Clip({dx, dy, dx + (src.x1 - src.x0), dy + (src.y1 - src.y0)});
    if (to.Empty())
        return true;
    if (!Spend(Cost(to)))
        return false;
    // Row by row, a byte at a time, taking from each source row only the bytes that hold the
    // dots the target needs. Those are taken before the target row is written, and the rows go
    // in the order that reads every source row before it is overwritten, so overlapping areas
    // copy as they were.
    const std::int64_t shiftX = dx - src.x0, shiftY = dy - src.y0;
    const std::int64_t firstByte = (to.x0 - shiftX) >> 3;
    const auto count = static_cast<std::size_t>(BytesSpanned(to.x0 - shiftX, to.x1 - shiftX));
    std::vector<std::uint8_t> source(count);
    const bool bottomUp = shiftY > 0;
    for (std::int64_t n = 0; n < to.y1 - to.y0; ++n) {
        const std::int64_t ty = bottomUp ? to.y1 - 1 - n : to.y0 + n;
        const std::uint8_t* sourceRow = ink_.Row(static_cast<int>(ty - shiftY)) + firstByte;
        std::copy(sourceRow, sourceRow + count, source.begin());
        std::uint8_t* row = ink_.Row(static_cast<int>(ty));
        ForSpan(row, static_cast<int>(to.x0), static_cast<int>(to.x1),
                [&](std::uint8_t& b, std::uint8_t mask) {
                    const std::int64_t at = &b - row;
                    const std::uint8_t bits =
                        EightBits(source.data(), count, at * 8 - shiftX - firstByte * 8);
                    b = static_cast<std::uint8_t>((b & ~mask) | (bits & mask));
                });
    }
    bytesTouched_ +=
        (static_cast<std::int64_t>(count) + BytesSpanned(to.x0, to.x1)) * (to.y1 - to.y0);
    return true;
}

}  // namespace quern
