// Graphics: every dot where the data puts it, in every direction.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/ink.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;
using test::ExpectInkIs;
using test::Geometry;
using test::GraphicCommand;
using test::OneLabel;
using test::Pattern;
using test::Render;

TEST(PreviewGraphics, GraphicsLandDotForDotAndTurnAboutTheirAnchor) {
    const MonoBitmap pattern = Pattern();
    ASSERT_NE(BitmapToGraphicData(pattern).find('\x1B'), std::string::npos);
    ASSERT_NE(BitmapToGraphicData(pattern).find('\0'), std::string::npos);
    // The anchor is dot (40, 30); a turned picture occupies the quarter the turn takes it to.
    struct Case {
        int direction;
        int left, top;  // where the turned picture's top-left dot lands
    };
    const Case cases[] = {{0, 40, 30}, {1, 40, 30 - 16}, {2, 40 - 16, 30 - 8}, {3, 40 - 8, 30}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + "direction " +
                     std::to_string(c.direction));
        const std::string job =
            OneLabel(Bytes("<ESC>%" + std::to_string(c.direction) + "<ESC>H0041<ESC>V0031") +
                     GraphicCommand(pattern) + Bytes("<ESC>%0<ESC>H0081<ESC>V0071<ESC>FW01H0001"));
        const auto rendered = Render(job, Geometry(96, 80));
        ASSERT_EQ(rendered.labels.size(), 1u);
        MonoBitmap want(96, 80);
        const MonoBitmap turned = c.direction == 0 ? pattern : RotateBitmap(pattern, c.direction);
        for (int y = 0; y < turned.Height(); ++y) {
            for (int x = 0; x < turned.Width(); ++x)
                want.SetPixel(c.left + x, c.top + y, turned.IsBlack(x, y));
        }
        want.SetPixel(80, 70, true);  // the dot after the graphic data: the stream goes on
        ExpectInkIs(rendered.labels[0].ink, want, 0, 0);
        EXPECT_TRUE(rendered.labels[0].legend.empty());
    }
}

TEST(PreviewGraphics, AGraphicSentAgainLandsWhereItIsSentAndIsNotTakenForAnother) {
    // Label 1 the pattern; label 2 the pattern elsewhere, and beside it the same-sized
    // picture that differs in one dot; label 3 the pattern again, half past the right edge.
    const MonoBitmap pattern = Pattern();
    MonoBitmap other = pattern;
    other.SetPixel(0, 0, !other.IsBlack(0, 0));
    const auto at = [](int x, int y, const MonoBitmap& image) {
        return Bytes("<ESC>H" + PadDecimal(x + 1, 4) + "<ESC>V" + PadDecimal(y + 1, 4)) +
               GraphicCommand(image);
    };
    const std::string job = OneLabel(at(40, 30, pattern)) +
                            OneLabel(at(5, 4, pattern) + at(50, 60, other)) +
                            OneLabel(at(88, 10, pattern));
    const auto rendered = Render(job, Geometry(96, 80));
    ASSERT_EQ(rendered.labels.size(), 3u);
    ExpectInkIs(rendered.labels[0].ink, pattern, 40, 30);
    MonoBitmap second(96, 80);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            second.SetPixel(5 + x, 4 + y, pattern.IsBlack(x, y));
            second.SetPixel(50 + x, 60 + y, other.IsBlack(x, y));
        }
    }
    ExpectInkIs(rendered.labels[1].ink, second, 0, 0);
    ExpectInkIs(rendered.labels[2].ink, pattern, 88, 10);
}

}  // namespace
}  // namespace quern
