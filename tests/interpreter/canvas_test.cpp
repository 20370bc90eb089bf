// The picture's work budget: what an operation is charged grows with the work it does, and
// the work with the charge, whatever the picture's width.
#include "interpreter/canvas.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quern
