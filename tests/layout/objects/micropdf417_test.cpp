#include "layout/objects/micropdf417.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "layout/objects/pdf417.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::LoadLabel;
using test::ObjectCommands;

TEST(MicroPDF417, SectionsStartingWithLowerCasePAreMicroPDF417) {
    const auto gin = LoadLabel("[pdf]\nTEXT=1,1\n[PDF]\nTEXT=1,1\n");
    ASSERT_EQ(gin->Label.Objects.Count(), 2);
    EXPECT_EQ(gin->Label.Objects.Items(0).Kind, ObjectKind::MicroPDF417);
    EXPECT_EQ(gin->Label.Objects.Items(1).Kind, ObjectKind::PDF417);
}

TEST(MicroPDF417, InlineData) {
    struct Case {
        const char* what;
        const char* section;
        const char* record;
        std::string want;
    };
    const Case cases[] = {
        {"defaults", "[p1]\nTEXT=1,3\n", "ABC",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14<ESC>DN0003,ABC")},
        {"parameters sent as written",
         "[p1]\nHorizontal=1\nVertical=2\nRotate=2\nMinWidth=2\nMinHeight=0x4\nQtyLine=\n"
         "Qtysymbol= 3\nTEXT=1,3\n",
         "ABC", Bytes("<ESC>%2<ESC>H0010<ESC>V0017<ESC>2D12,2,0x4,, 3<ESC>DN0003,ABC")},
        {"escapes counted after replacement", "[p1]\nTEXT=1,6\n", "A&h09B",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14<ESC>DN0003,A<TAB>B")},
        {"empty value still sent", "[p1]\nTEXT=9,3\n", "ABC",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14<ESC>DN0000,")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.section);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }
}

TEST(MicroPDF417, FileDataFollowsWithoutCount) {
    const test::TempDir dir;
    const std::string bytes = Bytes("<NUL>mp<ESC>df<CR><LF>");
    const std::string full = dir.Write("full.bin", bytes);
    const std::string blank = dir.Write("blank.txt", Bytes("<TAB> "));
    const std::string symbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14");

    const auto gin = LoadLabel("[p1]\nFileName=1\nTEXT=1,300\n");
    EXPECT_BYTES(symbol + Bytes("<ESC>DN") + bytes, ObjectCommands(*gin, full));
    // a blank file sends no data part
    EXPECT_BYTES(symbol, ObjectCommands(*gin, blank));
    try {
        ObjectCommands(*gin, dir / "none.txt");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ(std::string(e.what()), "找不到資料檔 " + dir / "none.txt");
    }
}

}  // namespace
}  // namespace quern
