/*
 * Checks the command built for a PDF417 object, from data in the record and from a file the record
 * names. ExpectCommands loads a label for each row and compares its object commands without the
 * leading ESC "A".
 */
#include "layout/objects/pdf417.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::CommandCase;

// After BK come 03, 04, 1, 01 and 00 for Dimension, Pich, Security, CodeWords and Rows; the byte
// count and data follow.
const std::string kDefaultSymbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100");

TEST(PDF417, InlineData) {
    // With 8 dots/mm, Horizontal=2 gives 2*8+2 = 18 and Vertical=3 gives 3*8+1 = 25. Of
    // Security=8x only the 8 is sent.
    const CommandCase cases[] = {
        {"defaults", "[P1]\nTEXT=1,3\n", "ABC", kDefaultSymbol + "0003ABC"},
        {"every key; numbers two digits or more, rotation as written",
         "[P1]\nHorizontal=2\nVertical=3\nDimension=123\nPich=5\nSecurity=8x\nRotate=3\n"
         "CodeWords=30\nRows=7\nTEXT=1,3\n",
         "ABC", Bytes("<ESC>%3<ESC>H0018<ESC>V0025<ESC>BK1230583007") + "0003ABC"},
        {"blanks are data", "[P1]\nTEXT=1,3\n", "   ", kDefaultSymbol + "0003   "},
        {"escapes counted after replacement", "[P1]\nTEXT=1,6\n", "A&h09B",
         kDefaultSymbol + Bytes("0003A<TAB>B")},
        {"empty Security and ValueType take the defaults",
         "[P1]\nSecurity=\nValueType=\nTEXT=1,3\n", " a ", kDefaultSymbol + "0003 a "},
        {"empty value prints nothing", "[P1]\nTEXT=9,3\n", "ABC", ""},
        {"unreadable numbers fall back to the defaults", "[P1]\nDimension=x\nRows=\nTEXT=1,1\n",
         "A", kDefaultSymbol + "0001A"},
    };
    test::ExpectCommands(cases);
}

TEST(PDF417, DataFromFile) {
    const test::TempDir dir;
    // Ten bytes plus 9995 make 10005, so the count grows to five digits instead of being cut to
    // four.
    const std::string bytes = Bytes("<NUL>pdf<ESC>417<CR><LF>") + std::string(9995, 'z');
    const char* tpl = "[P1]\nFileName=1\nTEXT=F1\n";
    const char* csv = "Device=NR-Test\nFormat=CSV\n";
    const CommandCase cases[] = {
        {"every byte, counted", tpl, dir.Write("full.bin", bytes) + ",x",
         kDefaultSymbol + "10005" + bytes, csv},
        {"a blank file ends the command after the rows", tpl,
         dir.Write("blank.txt", Bytes(" <CR><LF>")), kDefaultSymbol, csv},
        {"an empty value names no file", tpl, ",x", "", csv},
    };
    test::ExpectCommands(cases);

    const auto gin = test::LoadLabel(tpl, csv);
    EXPECT_EQ(test::ErrorOf(*gin, dir / "none.txt"), "找不到資料檔 " + dir / "none.txt");
}

}  // namespace
}  // namespace quern
