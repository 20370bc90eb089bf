#include "objects/printer_barcode.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
#include "support/bytes.h"
#include "support/objects.h"

namespace quern {
namespace {

using test::Bytes;

// An NR-family printer: no horizontal offset; 100 mm wide.
constexpr const char* kPrinter = "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=50\n";

std::string Commands(const std::string& keys, std::string_view record, int dpi = 0) {
    LabelEnvironment env;
    env.dpi = dpi;
    LabelCommandBuilder builder(env);
    builder.layout.LoadFromText(std::string(kPrinter) + "[B1]\nTEXT=1,40\n" + keys);
    return builder.ObjectCommands(
        static_cast<const PrinterBarcode&>(builder.layout.objects.Items(0)), record);
}

TEST(PrinterBarcode, CommandsByTypeAndKeys) {
    const test::ObjectCase cases[] = {
        {"defaults", "TEXT=1,9\n", "1234", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>I1234"},
        {"no TEXT key: NO DATA", "", "1234", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>INO DATA"},
        {"TEXT takes its start and length", "TEXT=2,3\n", "123456",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>I234"},
        {"ratio 1:3", "RATIO=1:3\nTEXT=1,9\n", "1234",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BG01080>I1234"},
        {"ratio 2:5", "RATIO=2:5\nTEXT=1,9\n", "1234",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>BDG01080>I1234"},
        {"ratio 1:4", "RATIO=1:4\nTEXT=1,9\n", "1234",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>G01080>I1234"},
        {"ratio too short", "RATIO=1:\nTEXT=1,9\n", "1234",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>G01080>I1234"},
        {"Code 39 adds both stars", "BARCODE=1\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>D101080*AB*"},
        {"Code 39 leading star kept", "BARCODE=1\nTEXT=1,9\n", "*AB",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>D101080*AB*"},
        {"Code 39 trailing star kept", "BARCODE=1\nTEXT=1,9\n", "AB*",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>D101080*AB*"},
        {"Code 39 single star", "BARCODE=1\nTEXT=1,9\n", "*",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>D101080*"},
        {"length field", "BARCODE=C\nTEXT=1,9\n", "ABCDEFG",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DC0108007ABCDEFG"},
        {"Code 128 one character", "BARCODE=G\nTEXT=1,9\n", "5",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>H5"},
        {"Code 128 one > character", "BARCODE=G\nTEXT=1,9\n", ">",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>H>J"},
        {"Code 128 automatic subsets", "BARCODE=G\nTEXT=1,9\n", "ABC12345",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>HABC>C1234>D5"},
        {"Code 128 control character: nothing", "BARCODE=G\nTEXT=1,9\n", "AB\x01", ""},
        {"Code 128 byte above 0x80: nothing", "BARCODE=G\nTEXT=1,9\n", "AB\x81", ""},
        {"GS1-128", "BARCODE=U\nTEXT=1,40\n", "(01)04912345678904",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>I>F0104912345678904"},
        {"GS1-128 failing: its message as Code 39", "BARCODE=U\nTEXT=1,40\n", "(01)123",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>D101080*EAN128 LENGTH ERROR*"},
        {"BARCODE takes its first letter", "BARCODE=U128\nTEXT=1,40\n", "(01)04912345678904",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>I>F0104912345678904"},
        {"an empty BARCODE is the default", "BARCODE=\nTEXT=1,9\n", "1234",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>I1234"},
        {"GS1-128 without identifier", "BARCODE=U\nTEXT=1,40\n", "0104912345678904",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>D101080*EN128 AI ERROR*"},
        {"subset A start", "BARCODE=X\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>GAB"},
        {"subset B start", "BARCODE=Y\nTEXT=1,9\n", "ab",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG01080>Hab"},
        {"other type as itself", "BARCODE=Q\nTEXT=1,9\n", "A>b",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DQ01080A>b"},
        {"module width and height", "Space=3\nHEIGHT=12.5\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DG03100>I12"},
        {"rotation 270 becomes 3", "Rotate=270\nTEXT=1,9\n", "12",
         "<ESC>%3<ESC>H0002<ESC>V0001<ESC>DG01080>I12"},
        {"rotation 90 becomes 1", "Rotate=90\nTEXT=1,9\n", "12",
         "<ESC>%1<ESC>H0002<ESC>V0001<ESC>DG01080>I12"},
        {"a direction code passes unchanged", "Rotate=2\nTEXT=1,9\n", "12",
         "<ESC>%2<ESC>H0002<ESC>V0001<ESC>DG01080>I12"},
        {"position", "Horizontal=10\nVertical=5\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0082<ESC>V0041<ESC>DG01080>I12"},
        {"horizontal offset", "Horizontal=10\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0514<ESC>V0001<ESC>DG01080>I12", test::kOffsetPrinter},
        {"blanks only: nothing", "TEXT=1,9\n", "  \t ", ""},
        {"the untrimmed value is sent", "BARCODE=Q\nTEXT=1,9\n", " 12 ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DQ01080 12 "},
        {"value type applies", "ValueType=N\nBARCODE=Q\nTEXT=1,9\n", "0012",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DQ0108012"},
        {"no ValueType: the value as composed", "BARCODE=Q\nTEXT=1,9\n", " 0aB ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DQ01080 0aB "},
        {"an empty ValueType is the default", "ValueType=\nBARCODE=Q\nTEXT=1,9\n", " 0aB ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>DQ01080 0aB "},
    };
    for (const auto& c : cases)
        test::ExpectCommands<PrinterBarcode>("B1", c);
}

TEST(PrinterBarcode, CentresAtTwelveDotsPerMillimetre) {
    struct Case {
        const char* what;
        std::string keys;
        std::string record;
        int dpi;
        std::string h;  // ESC "H" value sent
    };
    // Label width 100 mm; the shift is Trunc(12 * (HOffSet + (100 - (n + 3) * w * 10) / 2)).
    const Case cases[] = {
        {"module 1, 12 characters", "BARCODE=Y\nALIGNMENT=1\n", "ABCDEFGHIJKL", 300, "0518"},
        {"module 2", "BARCODE=Y\nALIGNMENT=1\nSpace=2\n", "ABCDEFGHIJKL", 300, "0433"},
        {"module 3", "BARCODE=Y\nALIGNMENT=1\nSpace=3\n", "ABCDEFGHIJKL", 300, "0350"},
        {"other modules as 1", "BARCODE=Y\nALIGNMENT=1\nSpace=4\n", "ABCDEFGHIJKL", 300, "0518"},
        {"offset moves right", "BARCODE=Y\nALIGNMENT=2\nHOffSet=-5\n", "ABCDEFGHIJKL", 300, "0458"},
        {"negative shift cuts toward zero to -81, which does not fit the position field: refused",
         "BARCODE=Y\nALIGNMENT=1\nHOffSet=-50\n", "ABCDEFGHIJKL", 300, "refused: H 的值 -81"},
        {"codes in the data count", "BARCODE=G\nALIGNMENT=1\n", "ABC12345", 300, "0507"},
        {"GS1-128 data counts", "BARCODE=U\nALIGNMENT=1\n", "(20)12", 300, "0540"},
        {"8 dots per millimetre: no centring", "BARCODE=Y\nALIGNMENT=1\n", "ABCDEFGHIJKL", 203,
         "0002"},
        {"alignment 0", "BARCODE=Y\n", "ABCDEFGHIJKL", 300, "0002"},
        {"negative alignment", "BARCODE=Y\nALIGNMENT=-1\n", "ABCDEFGHIJKL", 300, "0002"},
        {"Code 39 is not centred", "BARCODE=1\nALIGNMENT=1\n", "ABCDEFGHIJ", 300, "0002"},
        {"GS1-128 error is not centred", "BARCODE=U\nALIGNMENT=1\n", "(01)1", 300, "0002"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        constexpr std::string_view kRefused = "refused: ";
        if (c.h.starts_with(kRefused)) {
            try {
                Commands(c.keys, c.record, c.dpi);
                ADD_FAILURE() << "not refused";
            } catch (const QuernError& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr(c.h.substr(kRefused.size())));
            }
            continue;
        }
        const std::string got = Commands(c.keys, c.record, c.dpi);
        const std::string want = Bytes("<ESC>%0<ESC>H" + c.h + "<ESC>V0001<ESC>");
        EXPECT_BYTES(want, got.substr(0, want.size()));
    }
}

TEST(PrinterBarcode, FailedGS1CheckAffectsOneRecordOnly) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText(std::string(kPrinter) + "[B1]\nTEXT=1,40\nBARCODE=U\n");
    const std::string at = "<ESC>A<ESC>%0<ESC>H0002<ESC>V0001<ESC>";
    EXPECT_BYTES(Bytes(at + "DG01080>I>F2012"), builder.LabelBody("(20)12"));
    EXPECT_BYTES(Bytes(at + "D101080*EAN128 NUMRIC ERROR*"), builder.LabelBody("(20)1A"));
    EXPECT_BYTES(Bytes(at + "DG01080>I>F2034"), builder.LabelBody("(20)34"));
}

}  // namespace
}  // namespace quern
