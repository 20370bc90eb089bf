/*
 * Checks the Data Matrix command in its two forms: data taken from the record, and data read from
 * a file that the record names. Inline rows go through Check, which compares complete output. The
 * file test instead keeps one LabelCommandBuilder and passes it several records, because the
 * program folder has to be set in the environment before the builder is made.
 */
#include "objects/data_matrix.h"

#include <gtest/gtest.h>

#include "support/objects.h"
#include "support/run.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<DataMatrix>("M1", c);
}

TEST(DataMatrix, WorkedExample) {
    Check({"defaults at 0/0 with the value ABC", "TEXT=1,3\n", "ABC",
           "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BX05051010000000001<ESC>DCABC"});
}

TEST(DataMatrix, InlineData) {
    // In the first row the keys join as 6, 200, 08, 9, 24, nothing, 1 and 2, giving BX62000892412:
    // an empty NumberOfCellLines adds no digits. In the last row TEXT starts at column 9 of a
    // three-character record, so the value is empty.
    const ObjectCase cases[] = {
        {"parameters sent as written",
         "Horizontal=1\nVertical=1\nRotate=1\nFormatID=6\nErrorCorrectionLevel=200\n"
         "CellWidthSize=08\nCellpitchsize=9\nNumberOfCells=24\nNumberOfCellLines=\n"
         "MirrorImage=1\nGuideCellThickness=2\nTEXT=1,3\n",
         "ABC", "<ESC>%1<ESC>H0010<ESC>V0009<ESC>BX62000892412<ESC>DCABC"},
        {"escapes replaced", "TEXT=1,6\n", "A&h1dB",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BX05051010000000001<ESC>DCA<x1D>B"},
        {"no count, blanks kept", "ValueType=\nTEXT=1,5\n", " A B ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BX05051010000000001<ESC>DC A B "},
        {"blanks only print nothing", "TEXT=1,3\n", " \t ", ""},
        {"empty value prints nothing", "TEXT=9,3\n", "ABC", ""},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

// A bare file name is looked for beside the program, one with a folder is used as written, and
// a missing file stops the job instead of encoding its path into the symbol.
TEST(DataMatrix, DataFiles) {
    // Both folders hold a DM1.TXT with different contents, so a lookup in the wrong folder shows
    // up as wrong bytes.
    const TempDir program, work;
    // NUL, ESC and CR LF are included to show that file contents reach the printer unchanged.
    const std::string bytes = Bytes("<NUL>dm<ESC>1<CR><LF>");
    program.Write("DM1.TXT", bytes);
    program.Write("EMPTY.TXT", "");
    const std::string elsewhere = work.Write("DM1.TXT", "elsewhere");
    LabelEnvironment env;
    env.programFolder = program.Path() + "/";
    LabelCommandBuilder builder(env);
    builder.layout.LoadFromText(std::string(kNRPrinter) + "[M1]\nFileName=1\nTEXT=1,300\n");
    // The reference form of dynamic_cast throws if [M1] did not become a DataMatrix, so the test
    // stops here.
    const auto& object = dynamic_cast<const DataMatrix&>(builder.layout.objects.Items(0));
    const std::string header = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>BX05051010000000001<ESC>DC");

    struct Found {
        const char* what;
        std::string record;
        std::string want;
    };
    // An empty file still sends the header, whereas an empty inline value prints nothing.
    const Found found[] = {
        {"bare name from the program's folder", "DM1.TXT", bytes},
        {"a name with a folder is used as written", elsewhere, "elsewhere"},
        {"an empty file is sent empty", "EMPTY.TXT", ""},
    };
    for (std::size_t row = 0; row < std::size(found); ++row) {
        const auto& c = found[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        EXPECT_BYTES(header + c.want, builder.ObjectCommands(object, c.record));
    }

    struct Missing {
        const char* what;
        std::string record;
        std::string path;
        std::string tried;  // every place looked at
    };
    // The layout has no folder of its own here: it is the current folder.
    const Missing missing[] = {
        {"bare name", "NONE.TXT", program / "NONE.TXT", program / "NONE.TXT" + ", NONE.TXT"},
        {"name with a folder", work / "NONE.TXT", work / "NONE.TXT", work / "NONE.TXT"},
    };
    for (std::size_t row = 0; row < std::size(missing); ++row) {
        const auto& c = missing[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // This text stays in place when nothing is thrown, so the comparison below fails for a
        // file wrongly accepted.
        std::string message = "(no error)";
        try {
            builder.ObjectCommands(object, c.record);
        } catch (const QuernError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "找不到資料檔 " + c.path + " (找過: " + c.tried + ")");
    }
}

}  // namespace
}  // namespace quern::test
