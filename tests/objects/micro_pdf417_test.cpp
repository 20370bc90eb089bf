#include "objects/micro_pdf417.h"

#include <gtest/gtest.h>

#include "objects/pdf417.h"
#include "support/objects.h"
#include "support/run.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<MicroPdf417>("p1", c);
}

TEST(MicroPdf417, SectionsStartingWithLowerCasePAreMicroPDF417) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText(std::string(kNRPrinter) + "[pdf]\nTEXT=1,1\n[PDF]\nTEXT=1,1\n");
    ASSERT_EQ(builder.layout.objects.Count(), 2);
    EXPECT_NE(dynamic_cast<const MicroPdf417*>(&builder.layout.objects.Items(0)), nullptr);
    EXPECT_NE(dynamic_cast<const Pdf417*>(&builder.layout.objects.Items(1)), nullptr);
}

TEST(MicroPdf417, WorkedExample) {
    Check({"defaults at 0/0 with the value ABC", "TEXT=1,3\n", "ABC",
           "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14<ESC>DN0003,ABC"});
}

TEST(MicroPdf417, InlineData) {
    const ObjectCase cases[] = {
        {"parameters sent as written",
         "Horizontal=1\nVertical=2\nRotate=2\nMinWidth=2\nMinHeight=0x4\nQtyLine=\n"
         "Qtysymbol= 3\nTEXT=1,3\n",
         "ABC", "<ESC>%2<ESC>H0010<ESC>V0017<ESC>2D12,2,0x4,, 3<ESC>DN0003,ABC"},
        {"escapes counted after replacement", "TEXT=1,6\n", "A&h09B",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14<ESC>DN0003,A<TAB>B"},
        {"empty value still sent", "TEXT=9,3\n", "ABC",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14<ESC>DN0000,"},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(MicroPdf417, FileDataFollowsWithoutCount) {
    const TempDir dir;
    const std::string bytes = Bytes("<NUL>mp<ESC>df<CR><LF>");
    const std::string symbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14");
    const std::string layout = std::string(kNRPrinter) + "[p1]\nFileName=1\nTEXT=1,300\n";
    struct Case {
        const char* what;
        std::string record;
        std::string want;
    };
    const Case cases[] = {
        {"every byte, no count", dir.Write("full.bin", bytes), symbol + Bytes("<ESC>DN") + bytes},
        {"a blank file sends no data part", dir.Write("blank.txt", Bytes("<TAB> ")), symbol},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        EXPECT_BYTES(c.want, (FirstObjectCommands<MicroPdf417>(layout, c.record)));
    }
    EXPECT_EQ((CommandsError<MicroPdf417>(layout, dir / "none.txt")),
              "找不到資料檔 " + dir / "none.txt" + " (找過: " + dir / "none.txt" + ")");
}

}  // namespace
}  // namespace quern::test
