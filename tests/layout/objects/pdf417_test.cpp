#include "layout/objects/pdf417.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::LoadLabel;
using test::ObjectCommands;

TEST(PDF417, InlineData) {
    struct Case {
        const char* what;
        const char* section;
        const char* record;
        std::string want;
    };
    const Case cases[] = {
        {"defaults", "[P1]\nTEXT=1,3\n", "ABC",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100") + "0003ABC"},
        {"every key; numbers two digits or more, rotation as written",
         "[P1]\nHorizontal=2\nVertical=3\nDimension=123\nPich=5\nSecurity=8x\nRotate=3\n"
         "CodeWords=30\nRows=7\nTEXT=1,3\n",
         "ABC", Bytes("<ESC>%3<ESC>H0018<ESC>V0025<ESC>BK1230583007") + "0003ABC"},
        {"blanks are data", "[P1]\nTEXT=1,3\n", "   ",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100") + "0003   "},
        {"escapes counted after replacement", "[P1]\nTEXT=1,6\n", "A&h09B",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100") + Bytes("0003A<TAB>B")},
        {"empty Security and ValueType take the defaults",
         "[P1]\nSecurity=\nValueType=\nTEXT=1,3\n", " a ",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100") + "0003 a "},
        {"empty value prints nothing", "[P1]\nTEXT=9,3\n", "ABC", ""},
        {"unreadable numbers fall back to the defaults", "[P1]\nDimension=x\nRows=\nTEXT=1,1\n",
         "A", Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100") + "0001A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.section);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }
}

TEST(PDF417, DataFromFile) {
    const test::TempDir dir;
    const std::string bytes = Bytes("<NUL>pdf<ESC>417<CR><LF>") + std::string(9995, 'z');
    const std::string full = dir.Write("full.bin", bytes);
    const std::string blank = dir.Write("blank.txt", Bytes(" <CR><LF>"));
    const std::string symbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BK030410100");

    const auto gin = LoadLabel("[P1]\nFileName=1\nTEXT=F1\n", "Device=NR-Test\nFormat=CSV\n");
    EXPECT_BYTES(symbol + "10005" + bytes, ObjectCommands(*gin, full + ",x"));
    // a blank file ends after the rows
    EXPECT_BYTES(symbol, ObjectCommands(*gin, blank));
    // an empty value names no file
    EXPECT_BYTES("", ObjectCommands(*gin, ",x"));
    EXPECT_THROW(ObjectCommands(*gin, dir / "none.txt"), QuernError);
}

}  // namespace
}  // namespace quern
