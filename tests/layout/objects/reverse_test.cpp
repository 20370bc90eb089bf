/*
 * Checks the bytes TKiroGIN::ReverseCommands gives for the first object of a layout. The printer
 * section, an [R1] heading and a row's keys are joined into one layout text, which is run with an
 * empty record.
 */
#include "layout/objects/reverse.h"

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/objects.h"

namespace quern::test {
namespace {

struct Case {
    const char* what;
    const char* keys;  // the [R1] section's lines
    const char* want;
    // Rows that leave this out get no offset; kOffsetPrinter adds 432 dots, so H0002 becomes
    // H0434.
    std::string_view printer = kNRPrinter;
};

TEST(ReverseCommands, Areas) {
    const Case cases[] = {
        {"worked example: 20 x 10 mm at 10 mm, 5 mm",
         "Horizontal=10\nVertical=5\nWidth=20\nHeight=10\n",
         "<ESC>%0<ESC>H0082<ESC>V0041<ESC>(0160,0080"},
        {"no keys", "", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>(0000,0000"},
        {"no keys, with the label's horizontal offset", "",
         "<ESC>%0<ESC>H0434<ESC>V0001<ESC>(0000,0000", kOffsetPrinter},
        {"the offset moves the position, not the size", "Horizontal=10\nWidth=20\nHeight=10\n",
         "<ESC>%0<ESC>H0514<ESC>V0001<ESC>(0160,0080", kOffsetPrinter},
        {"10000 dots keep all their digits; halves round away from zero",
         "Width=1250\nHeight=0.0625\n", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>(10000,0001"},
        {"a Rotate key changes nothing", "Rotate=90\n",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>(0000,0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra parentheses keep the preprocessor from taking the comma between the two
        // template arguments as the start of another macro argument.
        EXPECT_BYTES(Bytes(c.want), (FirstObjectCommands<TKiroReverse, &TKiroGIN::ReverseCommands>(
                                        std::string(c.printer) + "[R1]\n" + c.keys, "")));
    }
}

}  // namespace
}  // namespace quern::test
