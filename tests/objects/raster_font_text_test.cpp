#include "objects/raster_font_text.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<RasterFontText>("A1", c);
}

TEST(RasterFontText, WorkedExample) {
    Check({"10 mm, 5 mm, style A, not bold, 16 x 16",
           "Horizontal=10\nVertical=5\nRotate=0\nFontStyle=A\nFontBold=0\nFontWidth=16\n"
           "FontHeight=16\nTEXT=1,3\n",
           "ABC", "<ESC>%0<ESC>H0082<ESC>V0041<ESC>RDA00,016,016,ABC"});
}

TEST(RasterFontText, KeysAndDefaults) {
    const ObjectCase cases[] = {
        {"no keys: style A, 16 x 16, NO DATA", "", "",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,NO DATA"},
        {"Rotate 90 is sent as written", "Rotate=90\nTEXT=\"X1\"\n", "",
         "<ESC>%90<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,X1"},
        {"width 12.5 rounds up, height 12.4 down", "FontWidth=12.5\nFontHeight=12.4\nTEXT=\"X1\"\n",
         "", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,013,012,X1"},
        {"-2.5 rounds away from zero to -3, which does not fit the width field: refused",
         "FontWidth=-2.5\nTEXT=\"X1\"\n", "", "refused: RD www 的值 -3"},
        {"bold 100 does not fit its two-digit field (nor the sizes theirs): refused",
         "FontBold=100\nFontWidth=1000\nFontHeight=2500\nTEXT=\"X1\"\n", "",
         "refused: RD bb 的值 100"},
        {"FontStyle keeps its first byte; bold 1", "FontStyle=BX\nFontBold=1\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDB01,016,016,X1"},
        {"an empty FontStyle gives A", "FontStyle=\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,X1"},
        {"ValueType letter applies", "ValueType=A\nTEXT=1,5\n", " AB  ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,AB"},
        {"80.5 dots round up: Hd 82, sent 83; the offset moves it",
         "Horizontal=10.0625\nVertical=5\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0515<ESC>V0041<ESC>RDA00,016,016,X1", kOffsetPrinter},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(RasterFontText, EmptyOrBlankValueStillGivesTheCommand) {
    const ObjectCase cases[] = {
        {"empty value", "TEXT=5,3\n", "ABC", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,"},
        {"blanks are sent", "TEXT=1,2\n", "  ", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,  "},
        {"one-character TEXT prints NO DATA", "TEXT=5\n", "ABC",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>RDA00,016,016,NO DATA"},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

}  // namespace
}  // namespace quern::test
