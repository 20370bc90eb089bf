/*
 * Feeds CopyArea sections through ExpectCommands as O1 and compares the full command text, or the
 * refusal, with each row.
 */
#include "objects/copy_area.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

TEST(CopyArea, Areas) {
    // At 8 dots per millimetre the first row's 10 mm becomes 80 and is sent as H0082, 5 mm becomes
    // V0041, and the 20 x 10 mm source becomes X0160Y0080.
    const ObjectCase cases[] = {
        {"worked example: 20 x 10 mm from 0, 0 to 10 mm, 5 mm",
         "Horizontal=10\nVertical=5\nLeft=0\nTop=0\nWidth=20\nHeight=10\n",
         "the record is not used", "<ESC>%0<ESC>H0082<ESC>V0041<ESC>WDH0000V0000X0160Y0080"},
        {"no keys", "", "", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>WDH0000V0000X0000Y0000"},
        {"the offset moves the position, not the source rectangle",
         "Horizontal=10\nVertical=5\nLeft=10\nTop=5\nWidth=20\nHeight=10\n", "",
         "<ESC>%0<ESC>H0514<ESC>V0041<ESC>WDH0080V0040X0160Y0080", kOffsetPrinter},
        {"10000 dots do not fit the four-digit width field: refused",
         "Left=0.0625\nTop=0.1875\nWidth=1250\nHeight=1250.0625\n", "", "refused: WD X 的值 10000"},
        {"a Rotate key changes nothing", "Rotate=2\n", "",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>WDH0000V0000X0000Y0000"},
    };
    for (const ObjectCase& c : cases)
        ExpectCommands<CopyArea>("O1", c);
}

}  // namespace
}  // namespace quern::test
