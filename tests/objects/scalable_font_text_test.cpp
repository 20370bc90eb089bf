/*
 * Checks the command string of a ScalableFontText object, run as section V1 through Check and the
 * shared ExpectCommands. Each row gives layout keys and a record, and wants either the full
 * commands or a refusal. Positions, rotation and empty values follow other rules here than for a
 * resident font text, so expected strings can't be carried over between the two tests.
 */
#include "objects/scalable_font_text.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<ScalableFontText>("V1", c);
}

TEST(ScalableFontText, WorkedExample) {
    // At 8 dots per mm the 3 x 4 mm font becomes 24 x 32 dots. The 10 mm position is sent as 81,
    // its 80 dots plus 1, and the 5 mm one as 40 with nothing added.
    Check({"10 mm, 5 mm, 3 x 4 mm, spacing A, variation 0, pitch 1",
           "Horizontal=10\nVertical=5\nRotate=0\nSpacing=A\nFontWidth=3\nFontHeight=4\n"
           "FontVariation=0\nPitch=1\nTEXT=1,3\n",
           "ABC", "<ESC>%0<ESC>H0081<ESC>V0040<ESC>P01<ESC>$A,24,32,0<CR><ESC>$=ABC"});
}

TEST(ScalableFontText, KeysAndDefaults) {
    // Without size keys the font is 50 mm each way, which is 400 dots. Most other rows set 1 mm,
    // giving 8,8, so that only the key under test changes the string. The rotation is not turned
    // into quarter turns.
    const ObjectCase cases[] = {
        {"no keys: 50 x 50 mm, pitch 1, NO DATA", "", "",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,400,400,0<CR><ESC>$=NO DATA"},
        {"Rotate 90 is sent as written", "Rotate=90\nFontWidth=1\nFontHeight=1\nTEXT=\"X1\"\n", "",
         "<ESC>%90<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=X1"},
        {"Rotate 1 is sent as written", "Rotate=1\nFontWidth=1\nFontHeight=1\nTEXT=\"X1\"\n", "",
         "<ESC>%1<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=X1"},
        {"width 0, negative variation, pitch 100 that does not fit its two-digit field: refused",
         "FontWidth=0\nFontHeight=1\nFontVariation=-1\nPitch=100\nTEXT=\"X1\"\n", "",
         "refused: P 的值 100"},
        {"Spacing keeps its first byte", "Spacing=PX\nFontWidth=1\nFontHeight=1\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$P,8,8,0<CR><ESC>$=X1"},
        {"an empty Spacing gives A", "Spacing=\nFontWidth=1\nFontHeight=1\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=X1"},
        {"ValueType letter applies", "ValueType=L\nFontWidth=1\nFontHeight=1\nTEXT=1,3\n", "ABC",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=abc"},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(ScalableFontText, PositionsAsTheyAre) {
    // The half dot is rounded before the added 1: 80.5 gives 81, then 82. Vertically 0.5 gives 1
    // and stays so. The offset adds 432 to the usual 81.
    const ObjectCase cases[] = {
        {"80.5 dots round up to 81: Hd 82, no further 1",
         "Horizontal=10.0625\nVertical=0.0625\nFontWidth=1\nFontHeight=1\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0082<ESC>V0001<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=X1"},
        {"the label's horizontal offset moves the text",
         "Horizontal=10\nFontWidth=1\nFontHeight=1\nTEXT=\"X1\"\n", "",
         "<ESC>%0<ESC>H0513<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=X1", kOffsetPrinter},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(ScalableFontText, EmptyOrBlankValueStillGivesTheCommand) {
    // TEXT=5,3 starts beyond the three-character record, so the value is empty and the command
    // ends right after $=. A single character is no template and gives NO DATA instead.
    const ObjectCase cases[] = {
        {"empty value", "FontWidth=1\nFontHeight=1\nTEXT=5,3\n", "ABC",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$="},
        {"blanks are sent", "FontWidth=1\nFontHeight=1\nTEXT=1,3\n", "   ",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=   "},
        {"one-character TEXT prints NO DATA", "FontWidth=1\nFontHeight=1\nTEXT=5\n", "ABC",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>P01<ESC>$A,8,8,0<CR><ESC>$=NO DATA"},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

}  // namespace
}  // namespace quern::test
