/*
 * Checks the printer commands that a barcode section turns into. The helper Commands loads a small
 * label with one barcode, feeds it one record and returns the bytes, which the table tests compare
 * with expected text. Loading of keys and defaults, centring at 300 dpi and the reuse of one
 * TKiroGIN for several records have tests of their own.
 */
#include "layout/objects/barcode.h"

#include <gtest/gtest.h>

#include "layout/kirolabel.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;

// An NR-family printer: no horizontal offset; 100 mm wide.
constexpr const char* kPrinter = "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=50\n";

// The keys follow the [B1] header directly and so land in that section. The static_cast is
// unchecked, so the first object must be a barcode; another kind would be undefined behaviour.
// Each call builds a new TKiroGIN, which keeps state from passing between cases.
std::string Commands(const std::string& keys, std::string_view record, int dpi = 0) {
    LabelEnvironment env;
    env.dpi = dpi;
    TKiroGIN gin(env);
    gin.Label.LoadFromText(std::string(kPrinter) + "[B1]\nTEXT=1,40\n" + keys);
    return gin.BarcodeCommands(static_cast<const TKiroBarcode&>(gin.Label.Objects.Items(0)),
                               record);
}

TEST(Barcode, LoadsKeysAndDefaults) {
    TKiroGIN gin(LabelEnvironment{});
    // The three sections cover no keys at all, keys set away from their defaults, and keys present
    // but empty.
    gin.Label.LoadFromText(std::string(kPrinter) +
                           "[B1]\n"
                           "[B2]\nHorizontal=1.5\nVertical=2\nRATIO=2:5\nBARCODE=U128\nSpace=3\n"
                           "HEIGHT=12.5\nRotate=90\nALIGNMENT=1\nHOffSet=-2\nTEXT=1,4\n"
                           "ValueType=N\n"
                           "[B3]\nBARCODE=\nValueType=\nRotate=2\n");
    ASSERT_EQ(gin.Label.Objects.Count(), 3);
    const auto& d = static_cast<const TKiroBarcode&>(gin.Label.Objects.Items(0));
    EXPECT_EQ(d.Name, "B1");
    EXPECT_EQ(d.Horizontal, 0.0);
    EXPECT_EQ(d.Ratio, "1:2");
    EXPECT_EQ(d.BarcodeType, 'Z');
    EXPECT_EQ(d.ModuleWidth, 1);
    EXPECT_EQ(d.Height, 10.0);
    EXPECT_EQ(d.Rotate, 0);
    EXPECT_EQ(d.Alignment, 0);
    EXPECT_EQ(d.CentringOffset, 0.0);
    // A dot is appended to the TEXT value, so a missing key leaves just the dot and 1,4 becomes
    // "1,4.".
    EXPECT_EQ(d.Value.source, ".");
    EXPECT_EQ(d.ValueType, 'C');

    const auto& b = static_cast<const TKiroBarcode&>(gin.Label.Objects.Items(1));
    EXPECT_EQ(b.Horizontal, 1.5);
    EXPECT_EQ(b.Vertical, 2.0);
    EXPECT_EQ(b.Ratio, "2:5");
    // Just the first letter of U128 is kept.
    EXPECT_EQ(b.BarcodeType, 'U');
    EXPECT_EQ(b.ModuleWidth, 3);
    EXPECT_EQ(b.Height, 12.5);
    EXPECT_EQ(b.Rotate, 1);
    EXPECT_EQ(b.Alignment, 1);
    EXPECT_EQ(b.CentringOffset, -2.0);
    EXPECT_EQ(b.Value.source, "1,4.");
    EXPECT_EQ(b.ValueType, 'N');

    // Present but empty: the kind's default letters. A rotation code stays as written.
    const auto& e = static_cast<const TKiroBarcode&>(gin.Label.Objects.Items(2));
    EXPECT_EQ(e.BarcodeType, 'Z');
    EXPECT_EQ(e.ValueType, 'C');
    EXPECT_EQ(e.Rotate, 2);
}

TEST(Barcode, CommandsByTypeAndKeys) {
    struct Case {
        const char* what;
        std::string keys;
        std::string record;
        std::string want;  // empty: the object prints nothing
    };
    // Position 0, 0 is sent as 2 and 1, because these are added to the millimetres times 8. In the
    // position row, 10 mm and 5 mm therefore give 0082 and 0041.
    const std::string at = "<ESC>%0<ESC>H0002<ESC>V0001<ESC>";
    // In DG01080>I1234 the D stands for ratio 1:2, G is the type, 01 the module width and 080 the
    // height, 10 mm at 8 dots. Ratio 1:3 sends B, 2:5 sends BD, and the other ratios tried send no
    // letter. In the automatic Code 128 row, ABC goes out in subset B (>H), 1234 as two pairs in
    // subset C (>C), and the odd 5 needs a return to B (>D).
    const Case cases[] = {
        {"defaults", "", "1234", at + "DG01080>I1234"},
        {"ratio 1:3", "RATIO=1:3\n", "1234", at + "BG01080>I1234"},
        {"ratio 2:5", "RATIO=2:5\n", "1234", at + "BDG01080>I1234"},
        {"ratio 1:4", "RATIO=1:4\n", "1234", at + "G01080>I1234"},
        {"ratio too short", "RATIO=1:\n", "1234", at + "G01080>I1234"},
        {"Code 39 adds both stars", "BARCODE=1\n", "AB", at + "D101080*AB*"},
        {"Code 39 leading star kept", "BARCODE=1\n", "*AB", at + "D101080*AB*"},
        {"Code 39 trailing star kept", "BARCODE=1\n", "AB*", at + "D101080*AB*"},
        {"Code 39 single star", "BARCODE=1\n", "*", at + "D101080*"},
        {"length field", "BARCODE=C\n", "ABCDEFG", at + "DC0108007ABCDEFG"},
        {"Code 128 one character", "BARCODE=G\n", "5", at + "DG01080>H5"},
        {"Code 128 one > character", "BARCODE=G\n", ">", at + "DG01080>H>J"},
        {"Code 128 automatic", "BARCODE=G\n", "ABC12345", at + "DG01080>HABC>C1234>D5"},
        {"Code 128 control character", "BARCODE=G\n", "AB\x01", ""},
        {"Code 128 byte above 0x80", "BARCODE=G\n", "AB\x81", ""},
        {"GS1-128", "BARCODE=U\n", "(01)04912345678904", at + "DG01080>I>F0104912345678904"},
        {"GS1-128 failing", "BARCODE=U\n", "(01)123", at + "D101080*EAN128 LENGTH ERROR*"},
        {"GS1-128 no identifier", "BARCODE=U\n", "0104912345678904",
         at + "D101080*EN128 AI ERROR*"},
        {"subset A", "BARCODE=X\n", "AB", at + "DG01080>GAB"},
        {"subset B", "BARCODE=Y\n", "ab", at + "DG01080>Hab"},
        {"other type", "BARCODE=Q\n", "A>b", at + "DQ01080A>b"},
        {"module width and height", "Space=3\nHEIGHT=12.5\n", "12", at + "DG03100>I12"},
        {"rotation", "Rotate=270\n", "12", "<ESC>%3<ESC>H0002<ESC>V0001<ESC>DG01080>I12"},
        {"position", "Horizontal=10\nVertical=5\n", "12",
         "<ESC>%0<ESC>H0082<ESC>V0041<ESC>DG01080>I12"},
        {"blanks only", "", "  \t ", ""},
        {"untrimmed value is sent", "BARCODE=Q\n", " 12 ", at + "DQ01080 12 "},
        {"value type applies", "ValueType=N\nBARCODE=Q\n", "0012", at + "DQ0108012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty want means no commands at all, not even the position.
        EXPECT_BYTES(c.want.empty() ? "" : Bytes(c.want), Commands(c.keys, c.record));
    }
}

// The H sent is the shift plus the usual 2. Twelve characters at module 1 shift by 516 and give
// 0518; HOffSet=-5 takes off 60 dots and gives 0458. With -50 the shift is -83 and a fraction, cut
// to -83, so -0081 is sent. For types G and U the > codes count in n: ABC12345 goes out as 14
// characters, (20)12 as 8.
TEST(Barcode, CentresAtTwelveDotsPerMillimetre) {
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
        {"negative shift cuts toward zero", "BARCODE=Y\nALIGNMENT=1\nHOffSet=-50\n", "ABCDEFGHIJKL",
         300, "-0081"},
        {"codes in the data count", "BARCODE=G\nALIGNMENT=1\n", "ABC12345", 300, "0507"},
        {"GS1-128 data counts", "BARCODE=U\nALIGNMENT=1\n", "(20)12", 300, "0540"},
        {"8 dots per millimetre: no centring", "BARCODE=Y\nALIGNMENT=1\n", "ABCDEFGHIJKL", 203,
         "0002"},
        {"alignment 0", "BARCODE=Y\n", "ABCDEFGHIJKL", 300, "0002"},
        {"negative alignment", "BARCODE=Y\nALIGNMENT=-1\n", "ABCDEFGHIJKL", 300, "0002"},
        {"Code 39 is not centred", "BARCODE=1\nALIGNMENT=1\n", "ABCDEFGHIJ", 300, "0002"},
        {"GS1-128 error is not centred", "BARCODE=U\nALIGNMENT=1\n", "(01)1", 300, "0002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = Commands(c.keys, c.record, c.dpi);
        const std::string want = Bytes("<ESC>%0<ESC>H" + c.h + "<ESC>V0001<ESC>");
        // Just the position is compared, since the table above covers the symbol data that follows
        // it.
        EXPECT_BYTES(want, got.substr(0, want.size()));
    }
}

TEST(Barcode, FailedGS1CheckAffectsOneRecordOnly) {
    // One TKiroGIN serves all three records, unlike in Commands, so an error state kept from
    // (20)1A would show in the third result.
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText(std::string(kPrinter) + "[B1]\nTEXT=1,40\nBARCODE=U\n");
    const std::string at = "<ESC>A<ESC>%0<ESC>H0002<ESC>V0001<ESC>";
    EXPECT_BYTES(Bytes(at + "DG01080>I>F2012"), gin.LabelBody("(20)12"));
    EXPECT_BYTES(Bytes(at + "D101080*EAN128 NUMRIC ERROR*"), gin.LabelBody("(20)1A"));
    EXPECT_BYTES(Bytes(at + "DG01080>I>F2034"), gin.LabelBody("(20)34"));
}

}  // namespace
}  // namespace quern
