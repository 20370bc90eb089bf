/*
 * Checks the position and size commands of a ReverseArea object, run as section R1 against a table
 * of layout keys. Sizes are plain dots, 20 mm being 160, while positions gain 2 dots across and 1
 * down.
 */
#include "objects/reverse_area.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

TEST(ReverseArea, Areas) {
    // The offset adds 432 dots to H only: 2 becomes 434 and 82 becomes 514. A width of 1250 mm is
    // 10000 dots, one more than four digits hold.
    const ObjectCase cases[] = {
        {"worked example: 20 x 10 mm at 10 mm, 5 mm",
         "Horizontal=10\nVertical=5\nWidth=20\nHeight=10\n", "the record is not used",
         "<ESC>%0<ESC>H0082<ESC>V0041<ESC>(0160,0080"},
        {"no keys", "", "", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>(0000,0000"},
        {"no keys, with the label's horizontal offset", "", "",
         "<ESC>%0<ESC>H0434<ESC>V0001<ESC>(0000,0000", kOffsetPrinter},
        {"the offset moves the position, not the size", "Horizontal=10\nWidth=20\nHeight=10\n", "",
         "<ESC>%0<ESC>H0514<ESC>V0001<ESC>(0160,0080", kOffsetPrinter},
        {"10000 dots do not fit the four-digit width field: refused", "Width=1250\nHeight=0.0625\n",
         "", "refused: ( wwww 的值 10000"},
        {"a Rotate key changes nothing", "Rotate=90\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>(0000,0000"},
    };
    for (const ObjectCase& c : cases)
        ExpectCommands<ReverseArea>("R1", c);
}

}  // namespace
}  // namespace quern::test
