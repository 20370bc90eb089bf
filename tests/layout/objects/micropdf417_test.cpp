/*
 * Checks MicroPDF417 output through the label fixture, where a case holds a whole template, a
 * record and the expected bytes. The fixture loads the template, applies the record and compares
 * the result. Inline data carries a byte count, while file data does not. The missing-file check
 * loads the label itself, since it needs the error text instead of commands.
 */
#include "layout/objects/micropdf417.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::CommandCase;

// Shared start of the symbol with no keys set: position 0 gives H 2 and V 1, then come the default
// 2D12 parameters.
const std::string kDefaultSymbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D12,02,04,1,14");

TEST(MicroPDF417, SectionsStartingWithLowerCasePAreMicroPDF417) {
    const auto gin = test::LoadLabel("[pdf]\nTEXT=1,1\n[PDF]\nTEXT=1,1\n");
    ASSERT_EQ(gin->Label.Objects.Count(), 2);
    // Section names are case-sensitive here, so pdf and PDF give different kinds.
    EXPECT_EQ(gin->Label.Objects.Items(0).Kind, ObjectKind::MicroPDF417);
    EXPECT_EQ(gin->Label.Objects.Items(1).Kind, ObjectKind::PDF417);
}

TEST(MicroPDF417, InlineData) {
    // The count is taken from the final bytes: the six characters A&h09B shrink to A, tab, B and
    // give 0003. A field starting beyond the record gives 0000, and the DN part remains.
    const CommandCase cases[] = {
        {"defaults", "[p1]\nTEXT=1,3\n", "ABC", kDefaultSymbol + Bytes("<ESC>DN0003,ABC")},
        {"parameters sent as written",
         "[p1]\nHorizontal=1\nVertical=2\nRotate=2\nMinWidth=2\nMinHeight=0x4\nQtyLine=\n"
         "Qtysymbol= 3\nTEXT=1,3\n",
         "ABC", Bytes("<ESC>%2<ESC>H0010<ESC>V0017<ESC>2D12,2,0x4,, 3<ESC>DN0003,ABC")},
        {"escapes counted after replacement", "[p1]\nTEXT=1,6\n", "A&h09B",
         kDefaultSymbol + Bytes("<ESC>DN0003,A<TAB>B")},
        {"empty value still sent", "[p1]\nTEXT=9,3\n", "ABC",
         kDefaultSymbol + Bytes("<ESC>DN0000,")},
    };
    test::ExpectCommands(cases);
}

TEST(MicroPDF417, FileDataFollowsWithoutCount) {
    const test::TempDir dir;
    const std::string bytes = Bytes("<NUL>mp<ESC>df<CR><LF>");
    const char* tpl = "[p1]\nFileName=1\nTEXT=1,300\n";
    // The files are written while this table is built, so they exist before ExpectCommands reads
    // them. The NUL and ESC bytes prove that the content is copied without being treated as text.
    const CommandCase cases[] = {
        {"every byte, no count", tpl, dir.Write("full.bin", bytes),
         kDefaultSymbol + Bytes("<ESC>DN") + bytes},
        {"a blank file sends no data part", tpl, dir.Write("blank.txt", Bytes("<TAB> ")),
         kDefaultSymbol},
    };
    test::ExpectCommands(cases);

    const auto gin = test::LoadLabel(tpl);
    EXPECT_EQ(test::ErrorOf(*gin, dir / "none.txt"), "找不到資料檔 " + dir / "none.txt");
}

}  // namespace
}  // namespace quern
