#include "objects/line_or_box.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<LineOrBox>("L1", c);
}

TEST(LineOrBox, WorkedExample) {
    Check({"box 30 x 20 mm at 10 mm, 5 mm, thicknesses 2 and 3",
           "Horizontal=10\nVertical=5\nHThickness=2\nHLength=30\nVThickness=3\nVLength=20\n",
           "the record is not used", "<ESC>%0<ESC>H0082<ESC>V0042<ESC>FW0302V0160H0240"});
}

TEST(LineOrBox, LinesAndBoxes) {
    const ObjectCase cases[] = {
        {"no keys: a horizontal line of length 0 at 0 mm", "", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW00H0000"},
        {"HLength 0: a vertical line with the vertical thickness",
         "HThickness=2\nVThickness=3\nVLength=20\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW03V0160"},
        {"VLength 0: a horizontal line with the horizontal thickness",
         "HThickness=2\nHLength=30\nVThickness=3\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW02H0240"},
        {"both lengths 0: one horizontal line of length 0", "HThickness=2\nVThickness=3\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW02H0000"},
        {"thickness 100 does not fit the two-digit field (nor 10000 dots theirs): refused",
         "HThickness=100\nHLength=1250\nVThickness=7\nVLength=1250\n", "",
         "refused: FW hh 的值 100"},
        {"0.5 dots round up to a line of 1", "HLength=0.0625\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW00H0001"},
        {"0.48 dots round down to 0: a horizontal line of 0", "HLength=0.06\nVLength=0.06\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW00H0000"},
        {"a Rotate key changes nothing", "Rotate=90\nHLength=1\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0002<ESC>FW00H0008"},
        {"the label's horizontal offset moves the line", "Horizontal=10\nVertical=5\nHLength=1\n",
         "", "<ESC>%0<ESC>H0514<ESC>V0042<ESC>FW00H0008", kOffsetPrinter},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(LineOrBox, NegativeLengthDrawsNothing) {
    const ObjectCase cases[] = {
        {"negative HLength, VLength not 0", "HLength=-30\nVLength=20\n", "", ""},
        {"negative VLength, HLength not 0", "HLength=30\nVLength=-20\n", "", ""},
        {"negative HLength, VLength 0", "HLength=-30\n", "", ""},
        {"negative VLength, HLength 0", "VLength=-20\n", "", ""},
        {"-0.5 dots round away from zero to -1", "HLength=-0.0625\n", "", ""},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

}  // namespace
}  // namespace quern::test
