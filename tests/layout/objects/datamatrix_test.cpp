/*
 * Runs Data Matrix sections through the shared label fixture and compares the commands, first for
 * inline values and then for data read from files. Each case holds its whole section, header line
 * included, and the file test loads one label and feeds it several records.
 */
#include "layout/objects/datamatrix.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::CommandCase;

// Stops short of ESC DC, so each expected value has to add that before its data.
const std::string kDefaultHeader = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BX05051010000000001");

TEST(DataMatrix, InlineData) {
    // Horizontal and Vertical of 1 mm give H0010 and V0009, which is 1 * 8 + 2 and 1 * 8 + 1. The
    // four characters &h1d in the record become the single byte 0x1D.
    const CommandCase cases[] = {
        {"defaults", "[M1]\nTEXT=1,3\n", "ABC", kDefaultHeader + Bytes("<ESC>DCABC")},
        {"parameters sent as written",
         "[M1]\nHorizontal=1\nVertical=1\nRotate=1\nFormatID=6\nErrorCorrectionLevel=200\n"
         "CellWidthSize=08\nCellpitchsize=9\nNumberOfCells=24\nNumberOfCellLines=\n"
         "MirrorImage=1\nGuideCellThickness=2\nTEXT=1,3\n",
         "ABC", Bytes("<ESC>%1<ESC>H0010<ESC>V0009<ESC>BX62000892412<ESC>DCABC")},
        {"escapes replaced", "[M1]\nTEXT=1,6\n", "A&h1dB",
         kDefaultHeader + Bytes("<ESC>DCA<x1D>B")},
        {"no count, blanks kept", "[M1]\nValueType=\nTEXT=1,5\n", " A B ",
         kDefaultHeader + Bytes("<ESC>DC A B ")},
        {"blanks only print nothing", "[M1]\nTEXT=1,3\n", " \t ", ""},
        {"empty value prints nothing", "[M1]\nTEXT=9,3\n", "ABC", ""},
    };
    test::ExpectCommands(cases);
}

// A bare file name is looked for beside the program, one with a folder is used as written, and
// a missing file stops the job instead of encoding its path into the symbol.
TEST(DataMatrix, DataFiles) {
    const test::TempDir program, work;
    // The zero byte and the line end are there to catch a read that stops at zero or converts line
    // ends.
    const std::string bytes = Bytes("<NUL>dm<ESC>1<CR><LF>");
    program.Write("DM1.TXT", bytes);
    program.Write("EMPTY.TXT", "");
    const std::string elsewhere = work.Write("DM1.TXT", "elsewhere");
    LabelEnvironment env;
    env.programFolder = program.Path() + "/";
    const auto gin = test::LoadLabel("[M1]\nFileName=1\nTEXT=1,300\n", test::kNRPrinter, env);

    struct Case {
        const char* what;
        std::string record;
        std::string want;
    };
    const Case found[] = {
        {"bare name from the program's folder", "DM1.TXT", bytes},
        {"a name with a folder is used as written", elsewhere, "elsewhere"},
        {"an empty file is sent empty", "EMPTY.TXT", ""},
    };
    for (const auto& c : found) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(kDefaultHeader + Bytes("<ESC>DC") + c.want,
                     test::ObjectCommands(*gin, c.record));
    }
    // The / binds tighter than +, so folder and name are joined before the message text is put in
    // front. A bare name is reported with the program's folder.
    EXPECT_EQ(test::ErrorOf(*gin, "NONE.TXT"), "找不到資料檔 " + program / "NONE.TXT");
    EXPECT_EQ(test::ErrorOf(*gin, work / "NONE.TXT"), "找不到資料檔 " + work / "NONE.TXT");
}

}  // namespace
}  // namespace quern
