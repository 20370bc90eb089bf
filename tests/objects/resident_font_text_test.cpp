/*
 * Checks the whole command string that a ResidentFontText object gives for the keys of its layout
 * section and one data record. A table row holds a description, the keys, the record, the wanted
 * commands and, where needed, another printer section; Check passes it to the shared
 * ExpectCommands under the section name I1. A wanted string starting with "refused:" stands for an
 * error in place of commands, and an empty one for no output at all.
 */
#include "objects/resident_font_text.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<ResidentFontText>("I1", c);
}

TEST(ResidentFontText, WorkedExample) {
    // At 8 dots per mm, 10 mm is 80 dots and is sent as 82, while 5 mm is 40 dots and is sent as
    // 41. The horizontal position gains 2 and the vertical 1, which is why a text without position
    // keys starts at H0002 and V0001.
    Check({"10 mm, 5 mm, magnification 1x2, pitch 2, font M",
           "Horizontal=10\nVertical=5\nRotate=0\nHExpansion=1\nVExpansion=2\nPitch=2\nFont=M\n"
           "Text=1,3\n",
           "ABC", "<ESC>%0<ESC>L0102<ESC>H0082<ESC>V0041<ESC>P02<ESC>MABC"});
}

TEST(ResidentFontText, KeysAndDefaults) {
    // A quoted Text is a literal, so those rows need no record. In the refused row both 100s are
    // too wide; the message names the magnification, whose field comes before the pitch.
    const ObjectCase cases[] = {
        {"no keys but the value: position 0 mm, 1x1, pitch 0, font M", "Text=\"X1\"\n", "",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"Rotate 90 becomes 1", "Rotate=90\nText=\"X1\"\n", "",
         "<ESC>%1<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"Rotate 180 becomes 2", "Rotate=180\nText=\"X1\"\n", "",
         "<ESC>%2<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"Rotate 270 becomes 3", "Rotate=270\nText=\"X1\"\n", "",
         "<ESC>%3<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"Rotate 45 passes unchanged", "Rotate=45\nText=\"X1\"\n", "",
         "<ESC>%45<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"Rotate -90 passes unchanged", "Rotate=-90\nText=\"X1\"\n", "",
         "<ESC>%-90<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"a font code with a size is sent whole", "Font=FA24\nText=\"X1\"\n", "",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>FA24X1"},
        {"magnification 100 does not fit its two-digit field (nor pitch 100 its): refused",
         "HExpansion=100\nVExpansion=12\nPitch=100\nText=\"X1\"\n", "", "refused: L hh 的值 100"},
        {"ValueType letter applies", "ValueType=Upper\nText=1,3\n", "abc",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MABC"},
        {"an empty ValueType leaves the value as composed", "ValueType=\nText=1,3\n", "abc",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>Mabc"},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(ResidentFontText, PositionsRoundHalvesAwayFromZeroAndAddOne) {
    // Rounding comes before the added dots: -0.3125 mm is -2.5 dots, then -3, then -2. The offset
    // printer moves H by 432 dots, from 82 to 514.
    const ObjectCase cases[] = {
        {"80.5 dots round up to 81: Hd 82, sent 83", "Horizontal=10.0625\nText=\"X1\"\n", "",
         "<ESC>%0<ESC>L0101<ESC>H0083<ESC>V0001<ESC>P00<ESC>MX1"},
        {"0.5 dots round up to 1, sent 2", "Vertical=0.0625\nText=\"X1\"\n", "",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0002<ESC>P00<ESC>MX1"},
        {"0.48 dots round down to 0", "Vertical=0.06\nText=\"X1\"\n", "",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MX1"},
        {"-2.5 dots round to -3, sent -2, which does not fit the position field: refused",
         "Vertical=-0.3125\nText=\"X1\"\n", "", "refused: V 的值 -2"},
        {"the label's horizontal offset moves the text", "Horizontal=10\nText=\"X1\"\n", "",
         "<ESC>%0<ESC>L0101<ESC>H0514<ESC>V0001<ESC>P00<ESC>MX1", kOffsetPrinter},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(ResidentFontText, EmptyOrBlankValuePrintsNothing) {
    // A value of blanks suppresses the position and font commands too, not just the text.
    const ObjectCase cases[] = {
        {"blanks only", "Text=1,4\n", "    ", ""},
        {"tabs and blanks only", "Text=1,3\n", "\t \t", ""},
        {"field beyond the record", "Text=5,3\n", "ABC", ""},
        {"field not a number", "Text=x,3\n", "ABC", ""},
        {"blanks around text are sent as they are", "Text=1,5\n", " AB  ",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>M AB  "},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(ResidentFontText, TemplateTooShortPrintsNoData) {
    // The record holds text here, so NO DATA comes from the template alone: it needs at least two
    // characters.
    const ObjectCase cases[] = {
        {"no Text key", "Font=M\n", "ABC",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MNO DATA"},
        {"one-character Text", "Text=5\n", "ABC",
         "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MNO DATA"},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(ResidentFontText, DelimitedRecordsTakeTheirFieldsByNumber) {
    Check({"field 2 of a delimited record", "Text=F2\n", "x,ABC",
           "<ESC>%0<ESC>L0101<ESC>H0002<ESC>V0001<ESC>P00<ESC>MABC",
           "[Printer]\nDevice=NR-Test\nFormat=Delimited\n"});
}

}  // namespace
}  // namespace quern::test
