/*
 * Checks how symbol values are prepared: control escapes in text become single bytes, while data
 * named by a file is taken byte for byte. The file tests build a LayoutIn, whose Job supplies the
 * context that ReadDataFile and SymbolData use to find files beside the layout. SymbolData gives
 * no value for blank file data, and a file that can't be found ends in a QuernError listing the
 * places tried.
 */
#include "objects/symbol_data.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
#include "layout/label_layout.h"
#include "objects/job_context.h"
#include "objects/render_cache.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;

TEST(SymbolData, ReplacesControlEscapesInAnyCase) {
    struct Case {
        const char* what;
        const char* value;
        std::string want;
    };
    // An escape is &h and two hex digits from 01 to 1F. Replaced bytes are not scanned again: in
    // &h&h0141 the second &h takes 01, and the 41 after it stays text.
    const Case cases[] = {
        {"CR and LF, mixed case", "A&h0dB&H0AC", Bytes("A<CR>B<LF>C")},
        {"lowest and highest code", "&h01&H1f&h1F", Bytes("<x01><x1F><x1F>")},
        {"zero is no escape", "&h00", "&h00"},
        {"0x20 and up are no escapes", "&h20&h41&h7F", "&h20&h41&h7F"},
        {"not hex digits", "&hg1&h1", "&hg1&h1"},
        {"at the very end", "AB&h1", "AB&h1"},
        {"escape after a stray &", "&&h09&", Bytes("&<TAB>&")},
        {"a replaced byte completes nothing", "&h&h0141", Bytes("&h<x01>41")},
        {"double-byte text passes", "\xA4\xA4&h1d\xA4\xE5", "\xA4\xA4\x1D\xA4\xE5"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        EXPECT_BYTES(c.want, ReplaceControlEscapes(c.value));
    }
}

// A layout whose file is in its own folder, to look data files up beside.
struct LayoutIn {
    test::TempDir dir;
    LabelLayout layout{LabelEnvironment{}};
    // Mutable because the const Job passes it on from a const LayoutIn.
    mutable RenderCache cache;
    // The text is given directly and set.ini is not written here; its path places the layout in
    // dir.
    LayoutIn() { layout.LoadFromText("[Printer]\n", dir / "set.ini"); }
    JobContext Job() const { return JobContext(layout, cache); }
};

TEST(SymbolData, FileDataIsReadWholeAndTrimmedOnlyToTellIfItIsEmpty) {
    const test::TempDir dir;
    const LayoutIn in;
    // The zero bytes, the &h0d and the line end at the edges would be lost if the data were
    // trimmed, cut or unescaped.
    const std::string bytes = Bytes("<NUL>A<ESC>B<NUL>&h0d<CR><LF>");
    const std::string path = dir.Write("data.bin", bytes);

    EXPECT_BYTES(bytes, ReadDataFile(in.Job(), path));
    ASSERT_TRUE(SymbolData(in.Job(), true, path).has_value());
    // no escapes in file data
    EXPECT_BYTES(bytes, *SymbolData(in.Job(), true, path));
    // Zero bytes count as blank here, along with blanks, tabs and line ends.
    EXPECT_FALSE(SymbolData(in.Job(), true, dir.Write("blank.txt", Bytes(" <NUL><CR><LF><TAB>"))));
    EXPECT_FALSE(SymbolData(in.Job(), true, dir.Write("empty.txt", "")));
}

// A relative name is looked for as it is first (the current folder, or beside the program for
// a bare Data Matrix name), then beside the layout.
TEST(SymbolData, RelativeDataFileIsFoundBesideTheLayout) {
    const LayoutIn in;
    const test::TempDir program;
    in.dir.Write("beside.txt", "layout");
    // The current folder is tried first, so this needs it to hold no beside.txt.
    EXPECT_EQ(ReadDataFile(in.Job(), "beside.txt"), "layout");
    EXPECT_EQ(ReadDataFile(in.Job(), "beside.txt", program.Path() + "/"), "layout");
    // With the same name now in both folders, the content shows which one wins.
    program.Write("beside.txt", "program");
    EXPECT_EQ(ReadDataFile(in.Job(), "beside.txt", program.Path() + "/"), "program");
}

TEST(SymbolData, MissingDataFileStopsTheJobWithThePlacesLookedAt) {
    const test::TempDir dir;
    const LayoutIn in;
    const std::string beside = in.dir / "";
    struct Case {
        const char* what;
        std::string path;
        std::string tried;
    };
    // The last row's file "a" exists, so the name must not be cut at its zero byte and opened. The
    // empty name is itself the first place tried, hence the leading comma.
    const Case cases[] = {
        {"no such file", dir / "none.txt", dir / "none.txt"},
        {"a folder is no file", dir.Path(), dir.Path()},
        {"relative name", "none.txt", "none.txt, " + beside + "none.txt"},
        {"empty name", "", ", " + beside},
        {"zero byte in the name", dir.Write("a", "x") + std::string(1, '\0') + "b", dir / "a"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // Stays in place when nothing is thrown, so the comparison below fails.
        std::string message = "(no error)";
        try {
            SymbolData(in.Job(), true, c.path);
        } catch (const QuernError& e) {
            message = e.what();
        }
        // The message is cut at a zero byte.
        EXPECT_EQ(message,
                  std::string("找不到資料檔 ") + c.path.c_str() +
                      (c.path.find('\0') == std::string::npos ? " (找過: " + c.tried + ")" : ""));
    }
}

}  // namespace
}  // namespace quern
