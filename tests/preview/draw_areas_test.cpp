// Lines, boxes, reverse areas and copied areas.
#include <gtest/gtest.h>

#include "preview/ink.h"
#include "preview/render.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;
using test::ExpectInkIs;
using test::Geometry;
using test::OneLabel;
using test::Render;

TEST(PreviewAreas, LinesBoxesReverseAndCopyAreasLandOnTheirDots) {
    struct Case {
        const char* what;
        std::string commands;
        std::vector<DotRect> ink;  // the ink, as rectangles that do not overlap
    };
    // Positions in the commands count from 1 while the rectangles count from 0 and leave out their
    // end: H0011 and V0021 mean dot (10, 20), and 40 dots down from there end at 60. In the
    // reverse row the area covers columns 20 to 30 and rows 18 to 26, so the line's middle turns
    // to paper and the rows above and below it to ink.
    const Case cases[] = {
        {"vertical line", "<ESC>H0011<ESC>V0021<ESC>FW03V0040", {{10, 20, 13, 60}}},
        {"horizontal line", "<ESC>H0011<ESC>V0021<ESC>FW02H0050", {{10, 20, 60, 22}}},
        {"box: vertical sides 3, horizontal sides 2",
         "<ESC>H0011<ESC>V0021<ESC>FW0302V0030H0040",
         {{10, 20, 50, 22}, {10, 48, 50, 50}, {10, 22, 13, 48}, {47, 22, 50, 48}}},
        {"reverse area over a line",
         "<ESC>H0011<ESC>V0021<ESC>FW04H0030<ESC>H0021<ESC>V0019<ESC>(0010,0008",
         {{10, 20, 20, 24}, {30, 20, 40, 24}, {20, 18, 30, 20}, {20, 24, 30, 26}}},
        {"copy area",
         "<ESC>H0011<ESC>V0021<ESC>FW02H0005<ESC>H0041<ESC>V0051<ESC>WDH0008V0018X0010Y0006",
         {{10, 20, 15, 22}, {42, 52, 47, 54}}},
        {"box turned by direction 1",
         "<ESC>%1<ESC>H0011<ESC>V0061<ESC>FW0101V0005H0008",
         {{10, 52, 15, 53}, {10, 59, 15, 60}, {10, 53, 11, 59}, {14, 53, 15, 59}}},
        {"base reference point",
         "<ESC>A3H0005V0003<ESC>H0011<ESC>V0021<ESC>FW02H0004",
         {{14, 22, 18, 24}}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        const auto rendered = Render(OneLabel(Bytes(c.commands)), Geometry(80, 80));
        ASSERT_EQ(rendered.labels.size(), 1u);
        MonoBitmap want(80, 80);
        for (const auto& r : c.ink) {
            // FillRect takes a width and a height, so the end of each rectangle is turned into a
            // size first.
            want.FillRect(static_cast<int>(r.x0), static_cast<int>(r.y0),
                          static_cast<int>(r.x1 - r.x0), static_cast<int>(r.y1 - r.y0), true);
        }
        ExpectInkIs(rendered.labels[0].ink, want, 0, 0);
        // An empty legend means that the picture had nothing to approximate, cut off or leave out.
        EXPECT_TRUE(rendered.labels[0].legend.empty());
    }
}

}  // namespace
}  // namespace quern
