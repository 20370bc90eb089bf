/*
 * Covers the data step for symbols: control escapes are turned into bytes in text, while file
 * contents are loaded unchanged. SymbolData with true takes its second argument as a path and
 * gives no value when the file is blank.
 */
#include "layout/objects/symbol_data.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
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
    // Only codes 01 to 1F are replaced, in one pass: in &h&h0141 the first &h stays, &h01 becomes
    // one byte, and the result is not scanned again.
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

TEST(SymbolData, FileDataIsReadWholeAndTrimmedOnlyToTellIfItIsEmpty) {
    const test::TempDir dir;
    const std::string bytes = Bytes("<NUL>A<ESC>B<NUL>&h0d<CR><LF>");
    const std::string path = dir.Write("data.bin", bytes);

    EXPECT_BYTES(bytes, ReadDataFile(path));
    ASSERT_TRUE(SymbolData(true, path).has_value());
    // no escapes in file data
    EXPECT_BYTES(bytes, *SymbolData(true, path));
    // Zero bytes count as blank here too, yet a file with other content keeps its own ends, as the
    // data above shows.
    EXPECT_FALSE(SymbolData(true, dir.Write("blank.txt", Bytes(" <NUL><CR><LF><TAB>"))));
    EXPECT_FALSE(SymbolData(true, dir.Write("empty.txt", "")));
}

TEST(SymbolData, MissingDataFileStopsTheJobWithItsPath) {
    const test::TempDir dir;
    struct Case {
        const char* what;
        std::string path;
    };
    // The last path holds a zero byte after the name of an existing file, so opening it by its C
    // string would wrongly succeed and read "x".
    const Case cases[] = {
        {"no such file", dir / "none.txt"},
        {"a folder is no file", dir.Path()},
        {"empty name", ""},
        {"zero byte in the name", dir.Write("a", "x") + std::string(1, '\0') + "b"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        std::string message = "(no error)";
        try {
            SymbolData(true, c.path);
        } catch (const QuernError& e) {
            message = e.what();
        }
        // c_str() ends the expected path at a zero byte, as the message does.
        EXPECT_EQ(message, std::string("找不到資料檔 ") + c.path.c_str());
    }
}

}  // namespace
}  // namespace quern
