/*
 * Checks the EAN-13 drawing from two sides. Some symbols are read back with a decoder, which
 * proves the digits and the check digit but tolerates small shifts; others are compared dot by dot
 * with the module pattern, the guard bars and the places of the digits. Drawing fills in the
 * settings and Fonts supplies the one font engine that the tests share. StretchBarsToWidth is also
 * tested alone, on a hand-made row of 95 modules, because widths that are no multiple of 95 depend
 * on how it picks columns.
 */
#include "raster/ean13.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/graphics.h"

namespace quern {
namespace {

using test::FindInk;
using test::Ink;
using test::ReadEan13;

// Built at the first call and then kept, so the tests use one engine instead of each making its
// own.
FontEngine& Fonts() {
    static FontEngine fonts;
    return fonts;
}

Ean13Drawing Drawing(int width, int height, int guardBarExtension, bool readable) {
    Ean13Drawing d;
    d.width = width;
    d.height = height;
    d.guardBarExtension = guardBarExtension;
    d.readable = readable;
    d.font.family = "arial";
    return d;
}

TEST(Ean13, SymbolsDecodeToTheirDigits) {
    struct Case {
        const char* what;
        const char* value;
        int width;
        int height;
        bool readable;
        std::string want;
    };
    // The check digit of 590123412345 comes from 17 + 3 x 22 = 83, which needs 7 to reach 90. 285
    // and 190 are 3 and 2 dots a module; at 250 and 333 the modules cannot all be equally wide,
    // and the symbol must still decode.
    const Case cases[] = {
        {"12 digits get their check digit", "590123412345", 285, 120, true, "5901234123457"},
        {"13 digits are drawn as given", "5901234123457", 285, 120, true, "5901234123457"},
        {"width a multiple of 95, no digits", "4006381333931", 190, 80, false, "4006381333931"},
        {"width not a multiple of 95", "400638133393", 250, 80, true, "4006381333931"},
        {"another width not a multiple", "978020137962", 333, 60, false, "9780201379624"},
        {"bars under 8 dots become 8", "590123412345", 190, 3, false, "5901234123457"},
        {"leading zero", "001234567890", 190, 60, true, "0012345678905"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const MonoBitmap image =
            DrawEAN13Bitmap(c.value, Drawing(c.width, c.height, 16, c.readable), Fonts());
        EXPECT_EQ(c.want, ReadEan13(image));
        // With digits the picture also grows to the left and below, so only the bare bars have
        // exactly the size asked for.
        if (!c.readable) {
            EXPECT_EQ(c.width, image.Width());
            EXPECT_EQ(std::max(c.height, 8), image.Height());
        }
    }
}

// Modules at 3 dots each (d = 8, Width 35.625 mm, Height 15 mm, guard bars 2 mm longer).
TEST(Ean13, ModuleLayoutAndSizes) {
    const MonoBitmap bars = DrawEAN13Bitmap("590123412345", Drawing(285, 120, 16, false), Fonts());
    ASSERT_EQ(285, bars.Width());
    ASSERT_EQ(120, bars.Height());
    // The 95 modules are 3 for the left guard, 42 for six digits, 5 for the middle guard, 42 for
    // six digits and 3 for the right guard. The check digit 7 has to be passed in here, unlike in
    // the value drawn above.
    const std::array<bool, 95> modules = Ean13Modules({5, 9, 0, 1, 2, 3, 4, 1, 2, 3, 4, 5, 7});
    for (int m = 0; m < 95; ++m) {
        SCOPED_TRACE(m);
        // Each of the three dots is tested, in the first and the last row, so a bar one dot off or
        // cut short is noticed.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(modules[m], bars.IsBlack(3 * m + k, 0));
            EXPECT_EQ(modules[m], bars.IsBlack(3 * m + k, 119));
        }
    }
    // Guard bars where the standard puts them, and data only in columns 3-44 and 50-91.
    for (int m : {0, 2, 46, 48, 92, 94})
        EXPECT_TRUE(modules[m]) << m;
    // The white modules inside the three guards; the middle guard covers 45 to 49.
    for (int m : {1, 45, 47, 49, 93})
        EXPECT_FALSE(modules[m]) << m;

    const MonoBitmap label = DrawEAN13Bitmap("590123412345", Drawing(285, 120, 16, true), Fonts());
    ASSERT_EQ(140, label.Height());
    // The bars start at column a + 1, so the whole picture is a + 1 + 285 dots wide.
    const int a = label.Width() - 285 - 1;  // the leading digit's width plus 2
    EXPECT_GT(a, 2);
    for (int m = 0; m < 95; ++m) {
        const bool guard = m == 0 || m == 2 || m == 46 || m == 48 || m == 92 || m == 94;
        // The middle one of the module's three dots.
        const int x = a + 1 + 3 * m + 1;
        SCOPED_TRACE(m);
        EXPECT_EQ(modules[m], label.IsBlack(x, 0));
        EXPECT_EQ(modules[m], label.IsBlack(x, 119));
        // Guard bars run 16 dots past the 120 rows of the others, so row 135 is their last.
        // Between them row 135 must be white, free of digits too.
        EXPECT_EQ(guard, label.IsBlack(x, 135));
        if (guard) {
            EXPECT_FALSE(label.IsBlack(x, 136));
        }
    }
    // The digits: the leading one left of the bars, the groups from xL = 12 + A and
    // xR = 150 + A, their cells starting at row 120.
    const Ink lead = FindInk(label, 0, 0, a + 1, label.Height());
    EXPECT_FALSE(lead.Empty());
    EXPECT_GE(lead.top, 120);
    // The window runs from the end of the left guard (3 modules, 9 dots) to the first bar of the
    // middle guard (module 46, 138 dots). Guard ink also reaches below row 120 and would otherwise
    // be taken for a digit. The right group's window, 147 to 276, is chosen the same way from
    // modules 49 and 92.
    const Ink left = FindInk(label, a + 1 + 9, 120, a + 1 + 138, label.Height());
    EXPECT_GE(left.left, 12 + a);
    EXPECT_LT(left.left, 12 + a + 4);
    const Ink right = FindInk(label, a + 1 + 147, 120, a + 1 + 276, label.Height());
    EXPECT_GE(right.left, 150 + a);
    EXPECT_LT(right.left, 150 + a + 4);
}

TEST(Ean13, ValuesThatAreNotDigitsRaiseTheConversionError) {
    struct Case {
        const char* what;
        const char* value;
        std::string want;
    };
    // A wrong character is quoted alone, a value that is too short as a whole. The last row shows
    // that the character in front of the last 12 is checked as well.
    const Case cases[] = {
        {"a letter among the last 12", "59012341234A", "'A' is not a valid integer value"},
        {"too short", "12345", "'12345' is not a valid integer value"},
        {"a letter before the last 12", "A590123412345", "'A' is not a valid integer value"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        try {
            DrawEAN13Bitmap(c.value, Drawing(190, 60, 0, false), Fonts());
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(c.want, e.what());
        }
    }
}

TEST(Ean13, ZeroWidthLeavesOnlyTheDigits) {
    const MonoBitmap label = DrawEAN13Bitmap("590123412345", Drawing(0, 40, 16, true), Fonts());
    // 40 rows of bars and 20 for the digits, the same 20 as in the 140-row label above.
    EXPECT_EQ(60, label.Height());
    EXPECT_TRUE(FindInk(label, 0, 0, label.Width(), 40).Empty());
    EXPECT_FALSE(FindInk(label).Empty());
}

TEST(StretchBarsToWidth, ScalesColumnsNearestNeighbourAndBlackWinsWhenShrinking) {
    MonoBitmap source(95, 2);
    source.FillRect(47, 0, 1, 2, true);  // one black module in the middle
    source.FillRect(94, 0, 1, 1, true);  // and the last, top row only

    struct Case {
        const char* what;
        int width;
        std::vector<int> black;  // black columns of row 0
    };
    // The expected columns fit a start at x * 95 / width, rounded down. At width 100 column 50
    // starts at 47 and column 99 at 94. At width 10 column 9 stands for source columns 85 to 94;
    // taking 85 alone would lose the bar at 94.
    const Case cases[] = {
        {"a multiple of 95: every module 2 dots", 190, {94, 95, 188, 189}},
        {"not a multiple: modules of 1 or 2 dots", 100, {50, 99}},
        {"shrunk: the lone black column survives", 10, {5, 9}},
        {"same width", 95, {47, 94}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const MonoBitmap out = StretchBarsToWidth(source, c.width);
        ASSERT_EQ(c.width, out.Width());
        ASSERT_EQ(2, out.Height());
        std::vector<int> black;
        for (int x = 0; x < out.Width(); ++x) {
            if (out.IsBlack(x, 0))
                black.push_back(x);
        }
        EXPECT_EQ(c.black, black);
    }
    // No columns are left but the height stays.
    const MonoBitmap none = StretchBarsToWidth(source, 0);
    EXPECT_EQ(0, none.Width());
    EXPECT_EQ(2, none.Height());
}

}  // namespace
}  // namespace quern
