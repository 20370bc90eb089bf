/*
 * Tests the steps between a bitmap and its printer command: rounding a dot count up to whole
 * bytes, turning the picture, and writing the placement with its data. Turning is checked by
 * following a single black dot, which tells the directions apart. An unknown code gives an empty
 * image, which then passes through AppendGraphicPlacement.
 */
#include "raster/graphicdata.h"

#include <gtest/gtest.h>

#include "commands/writer.h"
#include "support/bytes.h"

namespace quern::test {
namespace {

TEST(RoundUpTo8, RoundsPositiveCountsUp) {
    // Zero and negative counts come back unchanged.
    const struct {
        std::int32_t n, want;
    } cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {-3, -3}, {-8, -8}, {8000, 8000}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundUpTo8(c.n), c.want) << c.n;
}

TEST(RotateBitmap, MovesEveryDotAndResizes) {
    struct Case {
        const char* what;
        int width, height, code;
        int x, y;  // the one black source dot
        int wantWidth, wantHeight, wantX, wantY;
    };
    // In a source of W x H dots, code 1 takes (x, y) to (y, W - 1 - x), code 2 to (W - 1 - x, H -
    // 1 - y) and code 3 to (H - 1 - y, x). So (3, 5) in 16 x 8 lands on (5, 12) with code 1 and on
    // (2, 3) with code 3.
    const Case cases[] = {
        {"90: (0, 0) to the bottom left", 16, 8, 1, 0, 0, 8, 16, 0, 15},
        {"90: (15, 0) to the top left", 16, 8, 1, 15, 0, 8, 16, 0, 0},
        {"90: (3, 5)", 16, 8, 1, 3, 5, 8, 16, 5, 12},
        {"180: (0, 0) to the far corner", 16, 8, 2, 0, 0, 16, 8, 15, 7},
        {"180 on 13 x 5: padding bits stay out", 13, 5, 2, 0, 0, 13, 5, 12, 4},
        {"270: (0, 0) to the top right", 16, 8, 3, 0, 0, 8, 16, 7, 0},
        {"270: (3, 5)", 16, 8, 3, 3, 5, 8, 16, 2, 3},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        MonoBitmap image(c.width, c.height);
        image.SetPixel(c.x, c.y, true);
        const MonoBitmap turned = RotateBitmap(image, c.code);
        ASSERT_EQ(turned.Width(), c.wantWidth);
        ASSERT_EQ(turned.Height(), c.wantHeight);
        MonoBitmap want(c.wantWidth, c.wantHeight);
        want.SetPixel(c.wantX, c.wantY, true);
        EXPECT_TRUE(turned == want);
    }
}

TEST(RotateBitmap, OtherCodesGiveAnEmptyImage) {
    MonoBitmap image(16, 8);
    image.FillRect(0, 0, 16, 8, true);
    // Code 0 is no exception: it gives an empty image, not an unturned copy.
    for (int code : {0, 4, 45, -1}) {
        const MonoBitmap turned = RotateBitmap(image, code);
        EXPECT_EQ(turned.Width(), 0) << code;
        EXPECT_EQ(turned.Height(), 0) << code;
        std::string out;
        AppendGraphicPlacement(out, 0, 1, 1, turned);
        EXPECT_BYTES(Bytes("<ESC>%0<ESC>H0001<ESC>V0001<ESC>GB000000"), out);
    }
}

}  // namespace
}  // namespace quern::test
