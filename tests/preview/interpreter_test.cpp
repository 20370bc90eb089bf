/*
 * Feeds printer command streams to the preview and checks the labels that come back: their ink,
 * size, number, quantity and legend. Commands are written as text with marks such as <ESC> that
 * Bytes turns into single bytes, OneLabel makes one label of them, and Render draws the job with
 * the layout's size from Geometry. Expected pictures are built by hand in a MonoBitmap and
 * compared dot by dot, or given as a box that the ink must keep to. Positions in the commands
 * count from 1, so H0041 is column 40.
 */
#include "preview/interpreter.h"

#include <gtest/gtest.h>

#include "fields/numtext.h"
#include "platform/error.h"
#include "preview/render.h"
#include "raster/graphicdata.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;
using test::Geometry;
using test::OneLabel;
using test::Render;

// A 16 x 8 test picture with no symmetry; its graphic data holds 0x1B and 0x00 bytes.
MonoBitmap Pattern() {
    // Both sides must be multiples of 8, since GraphicCommand sends the size in units of eight
    // dots.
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
std::string GraphicCommand(const MonoBitmap& image) {
    // Only the command itself goes through Bytes. The picture data is appended raw, because it may
    // hold any byte value. The sizes are three digits each, so the 16 x 8 picture is announced as
    // "002001".
    std::string out = Bytes("<ESC>GB");
    out += PadDecimal(image.Width() / 8, 3) + PadDecimal(image.Height() / 8, 3);
    return out + BitmapToGraphicData(image);
}

// Every dot of the canvas: ink exactly where `want` is black, placed at (x, y).
void ExpectInkIs(const MonoBitmap& got, const MonoBitmap& want, int x, int y) {
    int wrong = 0;
    for (int gy = 0; gy < got.Height(); ++gy) {
        for (int gx = 0; gx < got.Width(); ++gx) {
            const int wx = gx - x, wy = gy - y;
            // The bounds are tested before IsBlack, so dots outside the small picture are never
            // read from it and simply have to be paper.
            const bool expected = wx >= 0 && wy >= 0 && wx < want.Width() && wy < want.Height() &&
                                  want.IsBlack(wx, wy);
            // The count goes up only when the dot differs, because && skips its right side
            // otherwise. The first five wrong dots are named, and the total is checked at the end,
            // so a shifted picture does not flood the log.
            if (got.IsBlack(gx, gy) != expected && ++wrong <= 5)
                ADD_FAILURE() << "dot (" << gx << ", " << gy << ") should be "
                              << (expected ? "ink" : "paper");
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PreviewInterpreter, GraphicsLandDotForDotAndTurnAboutTheirAnchor) {
    const MonoBitmap pattern = Pattern();
    // These two bytes are the point of the test: a reader that stopped at an ESC or a NUL instead
    // of counting the data would pass with a tamer picture.
    ASSERT_NE(BitmapToGraphicData(pattern).find('\x1B'), std::string::npos);
    ASSERT_NE(BitmapToGraphicData(pattern).find('\0'), std::string::npos);
    // The anchor is dot (40, 30); a turned picture occupies the quarter the turn takes it to.
    struct Case {
        int direction;
        int left, top;  // where the turned picture's top-left dot lands
    };
    // The anchor stays put while the picture swings around it. Unturned it lies right of and below
    // the anchor; direction 1 takes its 16 columns upwards, so the top is 30 - 16 = 14; direction
    // 2 puts it left and above; direction 3 puts its 8 rows to the left, so the left edge is 40 -
    // 8 = 32.
    const Case cases[] = {{0, 40, 30}, {1, 40, 30 - 16}, {2, 40 - 16, 30 - 8}, {3, 40 - 8, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        // After the picture comes one more dot at (80, 70), clear of all four turned pictures. If
        // the length of the data were misjudged, that command would be swallowed or garbled.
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

TEST(PreviewInterpreter, LinesBoxesReverseAndCopyAreasLandOnTheirDots) {
    struct Case {
        const char* what;
        std::string commands;
        std::vector<DotRect> ink;  // the ink, as rectangles that do not overlap
    };
    // The copy area names its source as H0008 V0018 and the expected ink takes that as dot (8,
    // 18), with no 1 taken off: the line lies 2 dots in and 2 down, so the copy at (40, 50) shows
    // it at (42, 52). The base reference point does count from 1, so H0005 V0003 shifts by 4 and
    // 2. In direction 1 the box's 8 columns run upwards from row 60 to row 52.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rendered = Render(OneLabel(Bytes(c.commands)), Geometry(80, 80));
        ASSERT_EQ(rendered.labels.size(), 1u);
        MonoBitmap want(80, 80);
        for (const auto& r : c.ink) {
            want.FillRect(static_cast<int>(r.x0), static_cast<int>(r.y0),
                          static_cast<int>(r.x1 - r.x0), static_cast<int>(r.y1 - r.y0), true);
        }
        ExpectInkIs(rendered.labels[0].ink, want, 0, 0);
        EXPECT_TRUE(rendered.labels[0].legend.empty());
    }
}

TEST(PreviewInterpreter, FramesQuantitiesAndTheLabelSize) {
    // The job header's settings blocks are no labels; ESC "A1" (height, width) sets the
    // picture for the labels after it, and the columns outside the label count only without it.
    const std::string header = Bytes(
        "<NUL><NUL><ESC>A<ESC>CS3<ESC>A1"
        "0120"
        "0200<ESC>Z<NUL><NUL><ESC>A<ESC>CP1<ESC>Z");
    // The first label changes direction, magnification and spacing and the second sets none of
    // them, so whatever is carried over would show in the second label's dot.
    const std::string labels = Bytes(
        "<ESC>A<ESC>%1<ESC>L0303<ESC>P05<ESC>H0011<ESC>V0011<ESC>FW01H0001<ESC><NUL>0<ESC>Q3<ESC>Z"
        "<ESC>A<ESC>H0011<ESC>V0011<ESC>FW01H0001<ESC>~A0002<ESC>Q12<ESC>Z");
    // The layout gives a label area of 64 by 48 with 16 columns outside it on the left. The job's
    // own size of 200 by 120 replaces all three numbers, so labelLeft must be 0.
    const auto withSize = Render(header + labels, Geometry(64, 48, 16));
    // Two frames that hold only settings come first. They are neither returned as labels nor
    // numbered, so the first real label is number 1.
    ASSERT_EQ(withSize.labels.size(), 2u);
    EXPECT_TRUE(withSize.finished);
    EXPECT_TRUE(withSize.notes.empty());
    const auto& first = withSize.labels[0];
    const auto& second = withSize.labels[1];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.quantity, 3);
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.quantity, 12);
    EXPECT_EQ(first.ink.Width(), 200);
    EXPECT_EQ(first.ink.Height(), 120);
    EXPECT_EQ(first.labelLeft, 0);
    // Direction and the like start afresh with every label: the second dot is upright.
    EXPECT_TRUE(first.Ink(10, 9));
    // A single dot is enough to tell the directions apart: turned by direction 1 it lies above its
    // anchor, in row 10 - 1 = 9, and upright it lies in row 10.
    EXPECT_TRUE(second.Ink(10, 10));

    // The same labels without the header fall back on the layout. Column 10 is then left of
    // labelLeft, so the dot is drawn but counts as outside the label.
    const auto fromLayout = Render(labels, Geometry(64, 48, 16));
    ASSERT_EQ(fromLayout.labels.size(), 2u);
    EXPECT_EQ(fromLayout.labels[0].ink.Width(), 64);
    EXPECT_EQ(fromLayout.labels[0].ink.Height(), 48);
    EXPECT_EQ(fromLayout.labels[0].labelLeft, 16);
    // Ink in the columns outside the label is there but will not be printed: the legend says so.
    EXPECT_TRUE(fromLayout.labels[1].LegendHas("超出標籤範圍"));
    // A job that announces the layout's own print area keeps the columns outside the label.
    const auto sameSize = Render(Bytes("<ESC>A<ESC>A1"
                                       "0048"
                                       "0064<ESC>Z") +
                                     labels,
                                 Geometry(64, 48, 16));
    EXPECT_EQ(sameSize.labels.at(0).labelLeft, 16);
}

TEST(PreviewInterpreter, LabelSizesItCannotDrawAreRefused) {
    struct Case {
        const char* what;
        std::string job;
        PreviewGeometry geometry;
        std::string error;
    };
    // The digits of ESC A1 run together without a separator and the height comes first: "0100" and
    // "20001" are 100 dots high and 20001 wide. One dot over the limit is enough for the error,
    // and its text gives the width before the height.
    const Case cases[] = {
        {"ESC A1 above the limit",
         Bytes("<ESC>A<ESC>A1"
               "0100"
               "20001<ESC>Z") +
             OneLabel(""),
         Geometry(10, 10), "預覽的標籤尺寸 寬 20001 點、高 100 點 超過上限 20000 點"},
        {"ESC A1 of eight-digit sides",
         Bytes("<ESC>A<ESC>A1"
               "99999999"
               "99999999<ESC>Z") +
             OneLabel(""),
         Geometry(10, 10), "預覽的標籤尺寸 寬 99999999 點、高 99999999 點 超過上限 20000 點"},
        {"no size at all", OneLabel(""), Geometry(0, 0), "預覽無法決定標籤尺寸: 寬 0 點、高 0 點"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Render(c.job, c.geometry);
            // Reached only when Render returns normally, without which a missing error would go
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // The largest allowed size is drawn.
    EXPECT_EQ(Render(Bytes("<ESC>A<ESC>A1"
                           "0010"
                           "20000<ESC>Z") +
                         OneLabel(""),
                     Geometry(1, 1))
                  .labels.at(0)
                  .ink.Width(),
              20000);
}

TEST(PreviewInterpreter, ResidentFontTextFillsItsCells) {
    struct Case {
        const char* what;
        std::string commands;
        double dotsPerMm;
        DotRect box;  // the cells the text takes
    };
    // Each box follows from the cell size and the anchor. Font S at 12 dots per mm has cells of 12
    // x 23, so four of them take 48 x 23. The two WB cells make 36 x 30 upright; direction 3 turns
    // that to 30 wide and 36 high, lying left of the anchor. In the last row the two bytes form
    // one character that takes two cells of 24, and with the H that makes 72.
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rendered =
            Render(OneLabel(Bytes(c.commands)), Geometry(300, 200, 0, c.dotsPerMm));
        const auto& label = rendered.labels.at(0);
        const DotRect ink = label.InkBox();
        // No ink may leave the cells on any side. The glyph shapes themselves are not compared,
        // since they come from a substitute font.
        EXPECT_GE(ink.x0, c.box.x0);
        EXPECT_GE(ink.y0, c.box.y0);
        EXPECT_LE(ink.x1, c.box.x1);
        EXPECT_LE(ink.y1, c.box.y1);
        // The glyphs fill their cells: the ink spans most of the text's extent both ways.
        EXPECT_GE((ink.x1 - ink.x0) * 10, (c.box.x1 - c.box.x0) * 6);
        // At least 60 percent, written with whole numbers: for font M the height is 60, so the ink
        // must span 36 rows or more.
        EXPECT_GE((ink.y1 - ink.y0) * 10, (c.box.y1 - c.box.y0) * 6);
        EXPECT_TRUE(label.LegendHas("以等寬字型近似"));
    }
}

TEST(PreviewInterpreter, LegendListsWhatThePictureCannotShow) {
    // Each command triggers its own remark. The text in font M starts at column 180 of 200 and
    // needs 7 × 13 = 91 dots, so it runs off the label and gives two lines, one for the overflow
    // and one for the font.
    const std::string job =
        OneLabel(Bytes("<ESC>IP0e:z,d:3034257B,i:E2003412,i:00001111;"
                       "<ESC>H0011<ESC>V0011<ESC>KQ12"
                       "<ESC>H0181<ESC>V0011<ESC>MABCDEFG"
                       "<ESC>H0011<ESC>V0091<ESC>D902020DATA"
                       "<ESC>%7<ESC>H0011<ESC>V0011<ESC>FW01H0001"
                       "<ESC>%0<ESC>H0151<ESC>V0041<ESC>BX05050101010010001<ESC>DCmore than ten by "
                       "ten cells hold"));
    const auto rendered = Render(job, Geometry(200, 120));
    const auto& label = rendered.labels.at(0);
    const std::vector<std::string> want = {
        "RFID 標籤寫入 (不列印): EPC 「3034257B」；其他 2 個欄位已遮蔽 (****)",
        "無法辨識的指令，未繪製: <ESC>KQ12",
        "超出標籤範圍，印不完整: 文字 「ABCDEFG」",
        "內建字型 M 以等寬字型近似",
        "條碼類型 9 無法預覽，以方框表示: 「DATA」",
        "方向 7 無法辨識，以正向繪製",
        "Data Matrix 的尺寸容不下資料，改由資料決定",
    };
    // The whole list is compared, so the order of the remarks, which follows the commands, and the
    // absence of repeated or extra lines are checked too. The RFID line shows the EPC but only
    // counts the two i: fields.
    EXPECT_EQ(label.legend, want);
    // Access and kill codes appear nowhere.
    for (const auto& line : label.legend) {
        EXPECT_EQ(line.find("E2003412"), std::string::npos);
        EXPECT_EQ(line.find("00001111"), std::string::npos);
    }
}

TEST(PreviewInterpreter, PiecesOfAnySizeGiveTheSamePictures) {
    // The job mixes the parts that are hardest to cut: picture data and symbol data with an ESC
    // inside, two labels, and a size that arrives in the stream.
    const std::string job =
        Bytes(
            "<ESC>A<ESC>A1"
            "0060"
            "0080<ESC>Z") +
        OneLabel(
            Bytes("<ESC>%2<ESC>H0061<ESC>V0041") + GraphicCommand(Pattern()) +
            Bytes("<ESC>%0<ESC>H0003<ESC>V0003<ESC>2D30,M,02,C,1<CR><LF><ESC>DN0005,A<ESC>BC") +
            Bytes("<ESC>H0003<ESC>V0050<ESC>BK0202100000003A<ESC>Z")) +
        OneLabel(Bytes("<ESC>H0011<ESC>V0011<ESC>SText"));
    const auto whole = Render(job, Geometry(1, 1));
    ASSERT_EQ(whole.labels.size(), 2u);
    // Pieces of one byte cut inside every command and number, while 2, 7 and 64 move the cuts to
    // other places, so a state lost between two pieces shows up as a different picture or legend.
    for (const std::size_t piece : {1u, 2u, 7u, 64u}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const auto pieces = Render(job, Geometry(1, 1), piece);
        ASSERT_EQ(pieces.labels.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(pieces.labels[i].ink == whole.labels[i].ink);
            EXPECT_EQ(pieces.labels[i].legend, whole.labels[i].legend);
        }
    }
}

}  // namespace
}  // namespace quern
