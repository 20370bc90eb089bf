// Linear symbols: the printer barcode, the variable-ratio barcode and the DataBar code.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/decode.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;
using F = ZXing::BarcodeFormat;

TEST(PreviewLinearSymbols, DecodeToTheJobsDataInEveryDirection) {
    // The expected text is what the decoder reads back, not the command's data. Code 39 loses its
    // asterisks, and EAN-13 gains its check digit: 490123456789 sums to 24 + 3 x 34 = 126, so a 4
    // follows. A leading FNC1 shows as the identifier "]C1", a later one as the character 1D. That
    // literal is split after \x1D because a hex escape takes in every hex digit that follows, and
    // would swallow the "21".
    const test::SymbolCase cases[] = {
        {"Code 39 with its start and stop", "<ESC>103100*CODE39-TEST*", F::Code39, "CODE39-TEST"},
        {"Code 39, ratio 1:3", "<ESC>B103100*AB12*", F::Code39, "AB12"},
        {"Code 128, subsets B C B", "<ESC>G03100>HABC>C1234>D5", F::Code128, "ABC12345"},
        {"Code 128, '>' and lower case in B", "<ESC>G03100>HAB>J>!>:12", F::Code128, "AB>az12"},
        {"Code 128 starting in C", "<ESC>G03100>I123456>D7", F::Code128, "1234567"},
        {"Code 128 in A with a control character", "<ESC>G03100>GAB<TAB>C", F::Code128, "AB\tC"},
        {"GS1-128 keeps its FNC1", "<ESC>G02100>I>F010491234567890410>DABC123", F::Code128,
         "010491234567890410ABC123", "]C1"},
        {"GS1-128, FNC1 between fields", "<ESC>G02100>H>F>C10>DAB1>C23>F21>DX", F::Code128,
         "10AB123\x1D"
         "21X",
         "]C1"},
        {"EAN-13", "<ESC>303100490123456789", F::EAN13, "4901234567894"},
        {"EAN-8 with check digit", "<ESC>40310096385074", F::EAN8, "96385074"},
        {"UPC-E", "<ESC>E0310001234565", F::UPCE, "01234565"},
        {"Interleaved 2 of 5, ratio 2:5", "<ESC>BD2021001234567890", F::ITF, "1234567890"},
        {"Codabar", "<ESC>003100A1234567B", F::Codabar, "A1234567B"},
        {"Code 93 with its length", "<ESC>C0310011CODE93 TEST", F::Code93, "CODE93 TEST"},
        {"variable ratio Code 39", "<ESC>BT102050205<CR><LF><ESC>BW02100*VAR39*", F::Code39,
         "VAR39"},
        {"GS1 DataBar", "<ESC>EU0104000112345678901", F::DataBar, "01123456789011"},
        {"GS1 DataBar Expanded", "<ESC>EU060300(01)98898765432106(3202)012345", F::DataBarExpanded,
         "(01)98898765432106(3202)012345"},
    };
    test::ExpectDecodesInEveryDirection(cases);
}

// A symbol the decoder cannot read: its extent must match the symbology's at the sizes the
// command gives.
TEST(PreviewLinearSymbols, DataBarLimitedHasItsSize) {
    // GS1 DataBar Limited: 10 modules high, its bars spanning at most 79 modules.
    const test::RenderedJob limited =
        test::Render(test::OneLabel(Bytes("<ESC>H0101<ESC>V0101<ESC>EU0503000112345678901")),
                     test::Geometry(600, 300));
    // A missing label makes at() throw, which fails the test before any dot is read.
    const DotRect box = limited.labels.at(0).InkBox();
    EXPECT_EQ(box.y0, 100);
    EXPECT_EQ(box.y1 - box.y0, 30);
    // The box measures ink only, so the left edge may lie right of the position if the symbol
    // begins with white modules. At 3 dots a module the ink must end by 100 + 237 = 337 and be at
    // least 210 dots wide; the height has no such slack and must be exactly 30.
    EXPECT_GE(box.x0, 100);
    EXPECT_LE(box.x1, 100 + 79 * 3);
    EXPECT_GE(box.x1 - box.x0, 70 * 3);
}

}  // namespace
}  // namespace quern
