#include "objects/drawn_ean13.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/graphics.h"

namespace quern {
namespace {

using test::FindInk;
using test::Placement;

// A 104 mm label (horizontal offset 0), fixed-length records, one drawn barcode.
struct BarcodeRun {
    explicit BarcodeRun(const std::string& keys) : builder(LabelEnvironment{}) {
        builder.layout.LoadFromText("[Printer]\nDevice=NR-Test\nWidth=104\nHeight=50\n[C1]\n" +
                                    keys);
    }
    std::string Commands(std::string_view record) {
        return builder.ObjectCommands(
            static_cast<const DrawnEan13&>(builder.layout.objects.Items(0)), record);
    }
    Placement Place(std::string_view record) { return test::OnlyPlacement(Commands(record)); }
    LabelCommandBuilder builder;
};

// The column of a module in a placement's image: the bars start at the first black dot of
// the top row (module 0 is a guard bar) and are `width` dots across.
int ModuleColumn(const MonoBitmap& image, int width, double module) {
    int start = 0;
    while (start < image.Width() && !image.IsBlack(start, 0))
        ++start;
    return start + static_cast<int>(module * width / 95);
}

// White outside the image.
bool Black(const MonoBitmap& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.Width() && y < image.Height() && image.IsBlack(x, y);
}

TEST(DrawnEan13, PlacementSizesAndSymbol) {
    struct Case {
        const char* what;
        std::string keys;
        const char* record;
        std::string wantStart;  // the placement up to the data
        int width;              // of the bars, in dots
        int bars;               // rows of the data bars
        int guards;             // rows of the guard bars
        std::string digits;
    };
    const Case cases[] = {
        {"no position keys: 1 mm each; widths cut, not rounded",
         "Width=35.6\nHeight=1.99\nReadable=0\nTEXT=1,12\n", "590123412345",
         "<ESC>%0<ESC>H0010<ESC>V0009<ESC>GB036002", 284, 15, 15, "5901234123457"},
        {"bars shorter than 8 dots are 8", "Width=23.75\nHeight=0.5\nReadable=0\nTEXT=1,13\n",
         "5901234123457", "<ESC>%0<ESC>H0010<ESC>V0009<ESC>GB024001", 190, 8, 8, "5901234123457"},
        {"no Rotate key",
         "Horizontal=0\nVertical=0\nRotate=90\nWidth=23.75\nHeight=2\nReadable=0\nTEXT=1,12\n",
         "400638133393", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>GB024002", 190, 16, 16, "4006381333931"},
        {"readable digits: 140 rows padded to 144",
         "Horizontal=10\nVertical=5\nWidth=35.625\nHeight=15\nDesceder=2\nTEXT=1,12\n",
         "590123412345", "<ESC>%0<ESC>H0082<ESC>V0041<ESC>GB", 285, 120, 136, "5901234123457"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        BarcodeRun run(c.keys);
        const std::string start = test::Bytes(c.wantStart);
        EXPECT_BYTES(start, run.Commands(c.record).substr(0, start.size()));
        const Placement p = run.Place(c.record);
        EXPECT_EQ(c.digits, test::ReadEan13(p.image));
        // Module 50 is a bar in every symbol (number set C starts with a bar); module 0 is the
        // first guard bar.
        const int data = ModuleColumn(p.image, c.width, 50.5);
        const int guard = ModuleColumn(p.image, c.width, 0.5);
        EXPECT_TRUE(Black(p.image, data, c.bars - 1));
        EXPECT_FALSE(Black(p.image, data, c.bars));
        EXPECT_TRUE(Black(p.image, guard, c.guards - 1));
        EXPECT_FALSE(Black(p.image, guard, c.guards));
    }
    // Readable: 285 + A + 1 dots across, padded to a multiple of 8; 140 rows padded to 144.
    const Placement p =
        BarcodeRun("Width=35.625\nHeight=15\nDesceder=2\nTEXT=1,12\n").Place("590123412345");
    EXPECT_EQ(18, p.bands);
    EXPECT_GE(p.image.Width(), 288 + 8);
    EXPECT_EQ(ModuleColumn(p.image, 285, 0) + 285 - 1,
              FindInk(p.image, 0, 0, p.image.Width(), 1).right - 1);      // the last guard bar
    EXPECT_TRUE(FindInk(p.image, 0, 140, p.image.Width(), 144).Empty());  // the padding
}

TEST(DrawnEan13, NothingOrAnError) {
    BarcodeRun ean("Width=23.75\nHeight=2\nTEXT=1,13\n");
    EXPECT_EQ("", ean.Commands("             "));
    EXPECT_EQ("", BarcodeRun("CodeType=1\nWidth=23.75\nTEXT=1,13\n").Commands("5901234123457"));
    try {
        ean.Commands("59012341234A");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_STREQ("'A' is not a valid integer value", e.what());
    }
}

TEST(DrawnEan13, DigitsFont) {
    // A tall band under the bars, so that no digit is clipped.
    const std::string symbol = "Width=23.75\nHeight=5\nDesceder=6\nTEXT=1,12\n";
    auto digitInk = [&](const std::string& keys) {
        const Placement p = BarcodeRun(keys + symbol).Place("590123412345");
        int bars = 0;  // the first guard bar: the leading digit stands left of it
        while (bars < p.image.Width() && !p.image.IsBlack(bars, 0))
            ++bars;
        return FindInk(p.image, 0, 0, bars, p.image.Height());
    };
    struct Case {
        const char* what;
        std::string keys;
        double wantHeight;  // of the digit, in dots (digits are 1409/2048 of the em)
    };
    const Case cases[] = {
        {"FontSize 0: 12 points on the host, 16 dots", "", 16 * 1409 / 2048.0},
        {"FontSize 12 at 8 dots/mm: 25 points, 33 dots", "FontSize=12\n", 33 * 1409 / 2048.0},
        {"FONTHEIGHT with FONTWIDTH: a 30-dot cell", "FONTHEIGHT=30\nFONTWIDTH=8\n",
         30 * 1409 / 2288.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const test::Ink ink = digitInk(c.keys);
        EXPECT_NEAR(c.wantHeight, ink.bottom - ink.top, 1.0);
    }
    const int normal = digitInk("FontSize=12\n").count;
    EXPECT_GT(digitInk("FontSize=12\nFONTBOLD=700\n").count, normal * 1.15);
    EXPECT_NEAR(normal, digitInk("FontSize=12\nFONTBOLD=7\n").count, normal * 0.05);  // not bold
}

}  // namespace
}  // namespace quern
