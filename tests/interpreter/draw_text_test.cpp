// Texts in the cells of their fonts.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/ink.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;
using test::Geometry;
using test::OneLabel;
using test::Render;

TEST(PreviewText, FillsTheCellsOfItsFont) {
    struct Case {
        const char* what;
        std::string commands;
        double dotsPerMm;
        DotRect box;  // the cells the text takes
    };
    const Case cases[] = {
        // Three cells of 13 x 20, magnified 2 x 3, with 4 dots between them.
        {"font M",
         "<ESC>L0203<ESC>P04<ESC>H0101<ESC>V0051<ESC>MHHH",
         8,
         {100, 50, 100 + 3 * 26 + 2 * 4, 50 + 60}},
        {"font S at 12 dots per mm",
         "<ESC>H0101<ESC>V0051<ESC>SHHHH",
         12,
         {100, 50, 100 + 4 * 12, 50 + 23}},
        {"font WB turned by direction 3",
         "<ESC>%3<ESC>H0101<ESC>V0051<ESC>WBHH",
         8,
         {100 - 30, 50, 100, 50 + 36}},
        {"a wide character takes two cells",
         "<ESC>H0101<ESC>V0051<ESC>XM<xA4><xA4>H",
         8,
         {100, 50, 100 + 3 * 24, 50 + 24}},
        {"scalable font in cells of 24 x 32",
         "<ESC>$A,24,32,0<CR><ESC>H0101<ESC>V0051<ESC>$=HHH",
         8,
         {100, 50, 100 + 3 * 24, 50 + 32}},
        {"raster font in cells of 16 x 24, 2 dots apart",
         "<ESC>P02<ESC>H0101<ESC>V0051<ESC>RDA00,016,024,HHH",
         8,
         {100, 50, 100 + 3 * 16 + 2 * 2, 50 + 24}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        const auto rendered =
            Render(OneLabel(Bytes(c.commands)), Geometry(300, 200, 0, c.dotsPerMm));
        const auto& label = rendered.labels.at(0);
        const DotRect ink = label.InkBox();
        EXPECT_GE(ink.x0, c.box.x0);
        EXPECT_GE(ink.y0, c.box.y0);
        EXPECT_LE(ink.x1, c.box.x1);
        EXPECT_LE(ink.y1, c.box.y1);
        // The glyphs fill their cells: the ink spans most of the text's extent both ways.
        EXPECT_GE((ink.x1 - ink.x0) * 10, (c.box.x1 - c.box.x0) * 6);
        EXPECT_GE((ink.y1 - ink.y0) * 10, (c.box.y1 - c.box.y0) * 6);
        EXPECT_TRUE(label.LegendHas("以等寬字型近似"));
    }
}

TEST(PreviewText, ResidentCellsStayInRangeAtAnyResolution) {
    // A resolution so high that the magnified cell would overflow: it stays a cell too large
    // to draw, not a wrapped number.
    for (const double dotsPerMm : {3.4e7, 1e300}) {
        SCOPED_TRACE(dotsPerMm);
        const auto rendered = Render(OneLabel(Bytes("<ESC>L1212<ESC>H0001<ESC>V0001<ESC>XMA")),
                                     Geometry(64, 64, 0, dotsPerMm));
        ASSERT_EQ(rendered.labels.size(), 1u);
        EXPECT_TRUE(rendered.labels[0].LegendHas("無法以字型繪製，以方框表示"));
    }
}

}  // namespace
}  // namespace quern
