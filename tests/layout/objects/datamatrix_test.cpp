#include "layout/objects/datamatrix.h"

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

const std::string kDefaultHeader = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BX05051010000000001");

TEST(DataMatrix, InlineData) {
    struct Case {
        const char* what;
        const char* section;
        const char* record;
        std::string want;
    };
    const Case cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.section);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }
}

TEST(DataMatrix, BareFileNamesAreLookedForBesideTheProgram) {
    const test::TempDir program, work;
    const std::string bytes = Bytes("<NUL>dm<ESC>1<CR><LF>");
    program.Write("DM1.TXT", bytes);
    program.Write("EMPTY.TXT", "");
    const std::string elsewhere = work.Write("DM1.TXT", "elsewhere");
    LabelEnvironment env;
    env.programFolder = program.Path() + "/";
    const auto gin = LoadLabel("[M1]\nFileName=1\nTEXT=1,300\n", "Device=NR-Test\n", env);

    struct Case {
        const char* what;
        std::string record;
        std::string want;
    };
    const Case cases[] = {
        {"bare name from the program's folder", "DM1.TXT", bytes},
        {"a name with a folder is used as written", elsewhere, "elsewhere"},
        {"an empty file is sent empty", "EMPTY.TXT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(kDefaultHeader + Bytes("<ESC>DC") + c.want, ObjectCommands(*gin, c.record));
    }
}

TEST(DataMatrix, MissingDataFileStopsTheJobInsteadOfEncodingItsPath) {
    const test::TempDir program, work;
    LabelEnvironment env;
    env.programFolder = program.Path() + "/";
    const auto gin = LoadLabel("[M1]\nFileName=1\nTEXT=1,300\n", "Device=NR-Test\n", env);
    struct Case {
        const char* what;
        std::string record;
        std::string path;
    };
    const Case cases[] = {
        {"bare name", "DM1.TXT", program / "DM1.TXT"},
        {"name with a folder", work / "DM1.TXT", work / "DM1.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ObjectCommands(*gin, c.record);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(std::string(e.what()), "找不到資料檔 " + c.path);
        }
    }
}

}  // namespace
}  // namespace quern
