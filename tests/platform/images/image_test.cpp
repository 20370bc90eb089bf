#include "platform/images/image.h"

#include <gtest/gtest.h>

#include "support/pixels.h"

namespace quern::test {
namespace {

// The picture drawn over a halftone target of the given size and reduced to black and white.
Grid Printed(const AnyImage& picture, int width, int height) {
    IndexedImage target = HalftoneImage(width, height);
    StretchDraw(picture, target);
    return GridOf(ToMonochrome(target));
}

TEST(StretchDraw, ColoursPrintWhiteOnlyWhenNearWhite) {
    const Rgb colours[] = {{255, 255, 255}, {230, 230, 230}, {229, 255, 255}, {255, 255, 229},
                           {240, 235, 231}, {0, 0, 0},       {128, 128, 128}, {255, 0, 0}};
    ColorImage picture(8, 1);
    for (int x = 0; x < 8; ++x)
        picture.SetPixel(x, 0, colours[x]);
    EXPECT_EQ(Printed(picture, 8, 1), Grid{"..##.###"});
}

TEST(StretchDraw, SmallerOneBitPicturesKeepEveryBlackDot) {
    // Five columns onto two: target column 0 stands for source columns 0-1, column 1 for 2-4.
    struct Case {
        int blackColumn;
        const char* want;
    };
    const Case cases[] = {{0, "#."}, {1, "#."}, {2, ".#"}, {4, ".#"}};
    for (const Case& c : cases) {
        MonoBitmap picture(5, 3);
        picture.SetPixel(c.blackColumn, 2, true);
        EXPECT_EQ(Printed(picture, 2, 1), Grid{c.want}) << "black column " << c.blackColumn;
    }
    // Colour pictures drop what they do not show.
    ColorImage colour(5, 1);
    colour.SetPixel(1, 0, kBlack);
    EXPECT_EQ(Printed(colour, 2, 1), Grid{".."});
}

TEST(StretchDraw, LargerPicturesRepeatDots) {
    MonoBitmap picture(3, 2);
    picture.SetPixel(1, 0, true);
    picture.SetPixel(2, 1, true);
    // Column x of 7 shows source column x·3/7: 0 0 0 1 1 2 2.
    EXPECT_EQ(Printed(picture, 7, 4), (Grid{"...##..", "...##..", ".....##", ".....##"}));
}

}  // namespace
}  // namespace quern::test
