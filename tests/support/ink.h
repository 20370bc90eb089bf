// Test pictures for the preview: a small picture as graphic data, and a dot-by-dot check.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fields/numtext.h"
#include "raster/graphicdata.h"
#include "support/bytes.h"

namespace quern::test {

// A 16 x 8 test picture with no symmetry; its graphic data holds 0x1B and 0x00 bytes.
inline MonoBitmap Pattern() {
    MonoBitmap image(16, 8);
    const char* rows[8] = {
        "...##.##........", "##..............", ".#.....#........", "....###.........",
        "...............#", "#...............", "........#######.", "##.............#",
    };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            image.SetPixel(x, y, rows[y][x] == '#');
    }
    return image;
}

// ESC "GB" with the picture's data, as the host-drawn objects send it.
inline std::string GraphicCommand(const MonoBitmap& image) {
    std::string out = Bytes("<ESC>GB");
    out += PadDecimal(image.Width() / 8, 3) + PadDecimal(image.Height() / 8, 3);
    return out + BitmapToGraphicData(image);
}

// Every dot of the canvas: ink exactly where `want` is black, placed at (x, y).
inline void ExpectInkIs(const MonoBitmap& got, const MonoBitmap& want, int x, int y) {
    int wrong = 0;
    for (int gy = 0; gy < got.Height(); ++gy) {
        for (int gx = 0; gx < got.Width(); ++gx) {
            const int wx = gx - x, wy = gy - y;
            const bool expected = wx >= 0 && wy >= 0 && wx < want.Width() && wy < want.Height() &&
                                  want.IsBlack(wx, wy);
            if (got.IsBlack(gx, gy) != expected && ++wrong <= 5)
                ADD_FAILURE() << "dot (" << gx << ", " << gy << ") should be "
                              << (expected ? "ink" : "paper");
        }
    }
    EXPECT_EQ(wrong, 0);
}
}  // namespace quern::test
