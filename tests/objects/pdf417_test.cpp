#include "objects/pdf417.h"

#include <gtest/gtest.h>

#include "support/objects.h"
#include "support/run.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<Pdf417>("P1", c);
}

TEST(Pdf417, WorkedExample) {
    Check({"defaults at 0/0 with the value ABC", "TEXT=1,3\n", "ABC",
           "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK0304101000003ABC"});
}

TEST(Pdf417, InlineData) {
    const ObjectCase cases[] = {
        {"every key; numbers two digits or more, rotation as written",
         "Horizontal=2\nVertical=3\nDimension=123\nPich=5\nSecurity=8x\nRotate=3\nCodeWords=30\n"
         "Rows=7\nTEXT=1,3\n",
         "ABC", "<ESC>%3<ESC>H0018<ESC>V0025<ESC>BK12305830070003ABC"},
        {"blanks are data", "TEXT=1,3\n", "   ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK0304101000003   "},
        {"escapes counted after replacement", "TEXT=1,6\n", "A&h09B",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK0304101000003A<TAB>B"},
        {"empty Security and ValueType take the defaults", "Security=\nValueType=\nTEXT=1,3\n",
         " a ", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK0304101000003 a "},
        {"unreadable numbers fall back to the defaults", "Dimension=x\nRows=\nTEXT=1,1\n", "A",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK0304101000001A"},
        {"empty value prints nothing", "TEXT=9,3\n", "ABC", ""},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(Pdf417, DataFromFile) {
    const TempDir dir;
    const std::string bytes = Bytes("<NUL>pdf<ESC>417<CR><LF>") + std::string(9995, 'z');
    const std::string symbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100");
    const std::string layout = "[Printer]\nDevice=NR-Test\nFormat=CSV\n[P1]\nFileName=1\nTEXT=F1\n";
    struct Case {
        const char* what;
        std::string record;
        std::string want;
    };
    const Case cases[] = {
        {"every byte, counted", dir.Write("small.bin", bytes.substr(0, 10)) + ",x",
         symbol + "0010" + bytes.substr(0, 10)},
        {"a count of 10005 does not fit its four-digit field: refused",
         dir.Write("full.bin", bytes) + ",x", "refused: BK nnnn 的值 10005"},
        {"a blank file ends the command after the rows", dir.Write("blank.txt", Bytes(" <CR><LF>")),
         symbol},
        {"an empty value names no file", ",x", ""},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        if (!CheckedRefusal<Pdf417>(layout, c.record, c.want))
            EXPECT_BYTES(c.want, (FirstObjectCommands<Pdf417>(layout, c.record)));
    }
    EXPECT_EQ((CommandsError<Pdf417>(layout, dir / "none.txt")),
              "找不到資料檔 " + dir / "none.txt" + " (找過: " + dir / "none.txt" + ")");
}

}  // namespace
}  // namespace quern::test
