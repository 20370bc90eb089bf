// The picture's work budget: what an operation is charged grows with the work it does, and
// the work with the charge, whatever the picture's width.
#include "interpreter/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quern {
namespace {

TEST(PreviewCanvas, CopyingANarrowAreaTouchesOnlyTheBytesItNeeds) {
    // A column one dot wide across a picture 8000 dots wide: each row reads and writes a byte
    // or two, not the row's thousand.
    struct Case {
        const char* what;
        DotRect from;
        std::int64_t x, y;
    };
    const Case cases[] = {
        {"one dot wide, far to the right", {3, 0, 4, 50}, 7001, 0},
        {"one dot wide, to the left, rows overlapping", {7001, 0, 7002, 50}, 5, 10},
        {"twenty dots wide, across a byte boundary", {5, 0, 25, 50}, 4003, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewCanvas canvas;
        canvas.Reset(8000, 60);
        ASSERT_TRUE(canvas.Fill(c.from));
        const std::int64_t before = canvas.BytesTouched();
        ASSERT_TRUE(canvas.Copy(c.from, c.x, c.y));
        const std::int64_t rows = c.from.y1 - c.from.y0;
        const std::int64_t width = c.from.x1 - c.from.x0;
        EXPECT_LE(canvas.BytesTouched() - before, rows * (2 * (width / 8) + 5));
        EXPECT_TRUE(canvas.IsInk(static_cast<int>(c.x), static_cast<int>(c.y)));
        EXPECT_TRUE(canvas.IsInk(static_cast<int>(c.x + width - 1), static_cast<int>(c.y + 9)));
        EXPECT_FALSE(canvas.IsInk(static_cast<int>(c.x + width), static_cast<int>(c.y)));
    }
}

TEST(PreviewCanvas, NarrowOperationsAreChargedAByteARow) {
    // 64 x 64 dots: a budget of 16 x 4096 dots. A column one dot wide costs 8 dots a row, so
    // at most 128 of them fit, whatever the operation.
    using Operation = bool (*)(PreviewCanvas&);
    const std::pair<const char*, Operation> operations[] = {
        {"copy",
         [](PreviewCanvas& c) {
             return c.Copy({0, 0, 1, 64}, 9, 0);
         }},
        {"fill",
         [](PreviewCanvas& c) {
             return c.Fill({0, 0, 1, 64});
         }},
        {"invert",
         [](PreviewCanvas& c) {
             return c.Invert({0, 0, 1, 64});
         }},
    };
    for (const auto& [what, operation] : operations) {
        SCOPED_TRACE(what);
        PreviewCanvas canvas;
        canvas.Reset(64, 64);
        int done = 0;
        while (done < 10000 && operation(canvas))
            ++done;
        EXPECT_EQ(done, 128);
    }
}

// Fills RECTS one after another on one picture and DRAWs them at once on another, SPENT taken
// from both budgets first: the pictures, the refusals, the bytes touched and the budget left
// are the same.
void ExpectAsFillsOneByOne(std::int64_t spent, const std::vector<DotRect>& rects,
                           const std::function<bool(PreviewCanvas&, int*)>& draw) {
    PreviewCanvas one, all;
    one.Reset(64, 64);
    all.Reset(64, 64);
    ASSERT_TRUE(one.Spend(spent));
    ASSERT_TRUE(all.Spend(spent));
    int refusedOne = 0;
    for (const DotRect& r : rects) {
        if (!one.Fill(r))
            ++refusedOne;
    }
    int refused = -1;
    EXPECT_EQ(draw(all, &refused), refusedOne == 0);
    EXPECT_EQ(refused, refusedOne);
    EXPECT_TRUE(all.Ink() == one.Ink());
    EXPECT_EQ(all.BytesTouched(), one.BytesTouched());
    EXPECT_EQ(all.Spend(1), one.Spend(1));
}

TEST(PreviewCanvas, RunsFillAsTheirFillsOneAfterAnotherWouldWithinAndPastTheBudget) {
    // 64 x 64 dots: a budget of 65,536 dots. Runs past the edges are clipped; once the budget
    // is short, a run too costly is refused and a cheaper one after it still drawn.
    const std::vector<InkRun> runs = {
        {0, 0, 64}, {1, 3, 5},   {2, -10, 4}, {3, 60, 90}, {70, 0, 8},
        {-1, 0, 8}, {5, 17, 18}, {6, 0, 64},  {7, 1, 2},
    };
    struct Case {
        const char* what;
        std::int64_t spent;  // taken from the budget first
        std::int64_t dx, dy;
    };
    const Case cases[] = {
        {"all within the budget", 0, 0, 0},
        {"moved, some off the picture", 0, 7, 30},
        {"budget short of the wide runs", 65536 - 60, 0, 0},
        {"budget all spent", 65536, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DotRect> rects;
        for (const InkRun& r : runs)
            rects.push_back({c.dx + r.x0, c.dy + r.y, c.dx + r.x1, c.dy + r.y + 1});
        ExpectAsFillsOneByOne(c.spent, rects, [&](PreviewCanvas& canvas, int* refused) {
            return canvas.FillRuns(runs, c.dx, c.dy, refused);
        });
    }
}

TEST(PreviewCanvas, BarsFillAsTheirFillsOneAfterAnotherWouldWithinAndPastTheBudget) {
    // Bars over the same rows (laid as one row), bars over other rows (filled one by one),
    // bars past the edges, and a budget short of them all.
    struct Case {
        const char* what;
        std::vector<DotRect> bars;
        std::int64_t spent;
    };
    const std::vector<DotRect> barcode = {
        {2, 5, 4, 60}, {6, 5, 7, 60}, {9, 5, 17, 60}, {30, 5, 31, 60}, {40, 5, 63, 60}};
    const Case cases[] = {
        {"a barcode", barcode, 0},
        {"a barcode past the edges", {{-3, -4, 2, 70}, {10, -4, 12, 70}, {60, -4, 90, 70}}, 0},
        {"bars over different rows", {{0, 0, 8, 10}, {9, 2, 12, 10}, {20, 0, 30, 4}}, 0},
        {"a barcode, the budget short of it", barcode, 65536 - 1500},
        {"a barcode, no bar at all", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectAsFillsOneByOne(c.spent, c.bars, [&](PreviewCanvas& canvas, int* refused) {
            return canvas.FillBars(c.bars, refused);
        });
    }
}

TEST(PreviewCanvas, AGraphicLaidByBytesDrawsAndChargesWhatItsRunsWould) {
    // Five bytes a row, the last row short, at every place within a byte; and a budget short
    // of it, which draws nothing.
    std::string data;
    for (int i = 0; i < 42; ++i)
        data += static_cast<char>((i * 73 + 11) % 256 & (i % 4 == 0 ? 0xFF : 0x3C));
    const std::int64_t across = 5;
    std::vector<InkRun> runs;
    for (std::int64_t x = 0, y = 0; y * across < static_cast<std::int64_t>(data.size()); ++y) {
        int start = -1;
        const std::int64_t n =
            std::min<std::int64_t>(across, static_cast<std::int64_t>(data.size()) - y * across);
        for (x = 0; x <= n * 8; ++x) {
            const bool on = x < n * 8 && (data[static_cast<std::size_t>(y * across + x / 8)] &
                                          (0x80 >> (x % 8))) != 0;
            if (on && start < 0)
                start = static_cast<int>(x);
            if (!on && start >= 0) {
                runs.push_back({static_cast<int>(y), start, static_cast<int>(x)});
                start = -1;
            }
        }
    }
    for (const std::int64_t dx : {0, 1, 3, 7, 8, 13}) {
        for (const std::int64_t spent : {std::int64_t{0}, std::int64_t{65536 - 100}}) {
            SCOPED_TRACE(testing::Message() << "at " << dx << ", budget spent " << spent);
            PreviewCanvas byRuns, byBytes;
            byRuns.Reset(64, 64);
            byBytes.Reset(64, 64);
            ASSERT_TRUE(byRuns.Spend(spent));
            ASSERT_TRUE(byBytes.Spend(spent));
            const bool all = byRuns.FillRuns(runs, dx, 20);
            EXPECT_EQ(byBytes.FillGraphic(data, across, dx, 20, ChargeOf(runs)), all);
            if (!all)
                continue;
            EXPECT_TRUE(byBytes.Ink() == byRuns.Ink());
            EXPECT_EQ(byBytes.BytesTouched(), byRuns.BytesTouched());
            EXPECT_EQ(byBytes.Spend(1), byRuns.Spend(1));
        }
    }
    // Rows past an edge are not laid at all (the caller fills the runs, which are clipped).
    for (const auto& [dx, dy] : {std::pair<std::int64_t, std::int64_t>{30, 0}, {-1, 0}, {0, 60}}) {
        SCOPED_TRACE(testing::Message() << "at " << dx << ", " << dy);
        PreviewCanvas canvas;
        canvas.Reset(64, 64);
        const MonoBitmap white = canvas.Ink();
        EXPECT_FALSE(canvas.FillGraphic(data, across, dx, dy, ChargeOf(runs)));
        EXPECT_TRUE(canvas.Ink() == white);
        EXPECT_EQ(canvas.BytesTouched(), 0);
    }
}

}  // namespace
}  // namespace quern
