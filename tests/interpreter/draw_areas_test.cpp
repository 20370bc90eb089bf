// Lines, boxes, reverse areas and copied areas.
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

// Text is joined in order, so the commands run one after another on the same label; a count of
// zero or less gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Counts the ink left in the finished picture. A dot drawn sixteen times counts once, so the
// result shows what was drawn and not the work spent on it.
int InkDots(const MonoBitmap& picture) {
    int dots = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            dots += picture.IsBlack(x, y) ? 1 : 0;
    }
    return dots;
}

// Every row draws on a fresh label of 80 x 80 dots, and the whole picture is compared, so stray
// ink anywhere fails as well as missing ink.
TEST(PreviewAreas, LinesBoxesReverseAndCopyAreasLandOnTheirDots) {
    struct Case {
        const char* what;
        std::string commands;
        std::vector<DotRect> ink;  // the ink, as rectangles that do not overlap
    };
    // H and V positions count from 1, so H0011 V0021 is dot (10, 20), while the source given to WD
    // counts from 0. In the copy row the line lies 2 dots right of and below the source corner (8,
    // 18), so it lands 2 dots past (40, 50), at (42, 52). In the reverse row the line covers
    // columns 10 to 40 and the area columns 20 to 30: where they cross the ink goes white, and the
    // area's rows above and below the line turn black.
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
            // DotRect holds exclusive right and bottom edges, but FillRect takes a width and a
            // height, hence the subtractions.
            want.FillRect(static_cast<int>(r.x0), static_cast<int>(r.y0),
                          static_cast<int>(r.x1 - r.x0), static_cast<int>(r.y1 - r.y0), true);
        }
        ExpectInkIs(rendered.labels[0].ink, want, 0, 0);
        // An empty legend shows that no command was noted as unknown, clipped or approximated.
        EXPECT_TRUE(rendered.labels[0].legend.empty());
    }
}

TEST(PreviewAreas, CopiedAreasMatchADotByDotCopyWhereverTheyLand) {
    // Patterns at uneven columns, then one copy; the picture must equal the picture without the
    // copy, copied dot by dot from a snapshot of its source.
    const std::string patterns = Bytes("<ESC>H0004<ESC>V0006") + GraphicCommand(Pattern()) +
                                 Bytes("<ESC>H0023<ESC>V0011") + GraphicCommand(Pattern()) +
                                 Bytes("<ESC>H0038<ESC>V0003") + GraphicCommand(Pattern());
    struct Case {
        const char* what;
        DotRect from;  // left, top, right, bottom
        int x, y;      // where it lands
    };
    // The rows vary the shift within a byte and the direction of overlap. From column 3 to 12 is
    // nine dots, a whole byte and one bit more; from 8 to 24 no bits shift at all; columns 5 to 8
    // land at 61 to 64, inside a single byte. In the far corner only 10 x 10 dots of the source
    // fit.
    const Case cases[] = {
        {"down and right by a dot, overlapping", {3, 5, 50, 20}, 4, 6},
        {"up and left by three dots, overlapping", {3, 5, 50, 20}, 0, 2},
        {"along its own rows by nine dots", {3, 5, 50, 20}, 12, 5},
        {"straight down by one row", {0, 2, 64, 20}, 0, 3},
        {"byte-aligned columns", {8, 0, 40, 16}, 24, 20},
        {"to the picture's far corner, clipped", {0, 0, 80, 40}, 70, 30},
        {"from partly outside the picture", {-5, -5, 20, 20}, 41, 13},
        {"narrower than a byte", {5, 6, 8, 14}, 61, 21},
    };
    // The picture without a copy is the same for all rows, so it is rendered once and serves as
    // the snapshot.
    const auto plain = Render(OneLabel(patterns), Geometry(80, 40));
    ASSERT_EQ(plain.labels.size(), 1u);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        // The landing place gets 1 added because H and V count from 1; the source corner goes in
        // as it is, with a minus sign when it lies outside the picture.
        const std::string copy = Bytes(
            "<ESC>H" + std::to_string(c.x + 1) + "<ESC>V" + std::to_string(c.y + 1) + "<ESC>WDH" +
            std::to_string(c.from.x0) + "V" + std::to_string(c.from.y0) + "X" +
            std::to_string(c.from.x1 - c.from.x0) + "Y" + std::to_string(c.from.y1 - c.from.y0));
        const auto copied = Render(OneLabel(patterns + copy), Geometry(80, 40));
        ASSERT_EQ(copied.labels.size(), 1u);
        const MonoBitmap& before = plain.labels[0].ink;
        // This must be a separate picture: the loop below writes to it while still reading the
        // untouched dots of the snapshot. With one picture for both, an overlapping copy would
        // read dots it had already overwritten.
        MonoBitmap want = before;
        // Only source dots inside the picture are copied, but they keep their distance from the
        // source corner. With the source starting at (-5, -5) and landing at (41, 13), dot (0, 0)
        // goes to (46, 18).
        for (auto y = std::max<std::int64_t>(c.from.y0, 0);
             y < std::min<std::int64_t>(c.from.y1, 40); ++y) {
            for (auto x = std::max<std::int64_t>(c.from.x0, 0);
                 x < std::min<std::int64_t>(c.from.x1, 80); ++x) {
                // White dots are written too, so a copy replaces what was beneath it and does not
                // merely add ink. Dots landing outside the picture are dropped.
                want.SetPixelClipped(static_cast<int>(c.x + x - c.from.x0),
                                     static_cast<int>(c.y + y - c.from.y0),
                                     before.IsBlack(static_cast<int>(x), static_cast<int>(y)));
            }
        }
        ExpectInkIs(copied.labels[0].ink, want, 0, 0);
    }
}

TEST(PreviewAreas, DrawingPastTheLabelsWorkBudgetIsSkippedAndNoted) {
    // A 64 x 64 label may spend 16 times its area (65,536 dots) on drawing.
    const std::string fullLine = "<ESC>FW64H0064";               // 4,096 dots
    const std::string invertAll = "<ESC>(0064,0064";             // 4,096 dots
    const std::string copyDown = "<ESC>WDH0000V0000X0064Y0064";  // 63 rows land: 4,032 dots
    struct Case {
        const char* what;
        std::string commands;
        int ink;  // dots
        bool noted;
    };
    // The ink counts are chosen so that an operation wrongly drawn would show: a 17th reversal
    // would blacken the label, and one after the lines would clear it. In the copy row the line
    // costs 64 dots and 16 copies cost 64,512, leaving 960, too few for another 4,032. Each copy
    // adds one row of ink below the last, giving 17 rows. Sixteen reversals spend the budget
    // exactly, which is still allowed and not noted.
    const Case cases[] = {
        {"16 reverse areas over the label: within the budget", Repeated(invertAll, 16), 0, false},
        {"a 17th is skipped", Repeated(invertAll, 17), 0, true},
        {"a reverse area after the budget is spent on lines", Repeated(fullLine, 16) + invertAll,
         64 * 64, true},
        {"a line copied one row down 20 times: 16 copies fit",
         "<ESC>FW01H0064<ESC>V0002" + Repeated(copyDown, 20), 17 * 64, true},
        {"a text after the budget is spent", Repeated(invertAll, 16) + "<ESC>L0303<ESC>MAB", 0,
         true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        const auto rendered =
            Render(OneLabel(Bytes("<ESC>H0001<ESC>V0001" + c.commands)), Geometry(64, 64));
        ASSERT_EQ(rendered.labels.size(), 1u);
        EXPECT_EQ(InkDots(rendered.labels[0].ink), c.ink);
        // Compared with the flag and not just expected, so a note on a label that stayed within
        // its budget fails too.
        EXPECT_EQ(rendered.labels[0].LegendHas("繪圖量已達上限 (每張標籤為其面積的 16 倍)"),
                  c.noted);
    }
}

}  // namespace
}  // namespace quern
