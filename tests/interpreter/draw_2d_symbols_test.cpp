// Two-dimensional symbols: QR Code, PDF417, MicroPDF417 and Data Matrix.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/decode.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;
using F = ZXing::BarcodeFormat;

TEST(PreviewTwoDimensionalSymbols, DecodeToTheJobsDataInEveryDirection) {
    const test::SymbolCase cases[] = {
        {"QR Code", "<ESC>2D30,M,04,C,1<CR><LF><ESC>DN0014,QR <ESC> data 1234", F::QRCode,
         "QR \x1B data 1234"},
        {"PDF417", "<ESC>BK0309204000015PDF417 data 123", F::PDF417, "PDF417 data 123"},
        {"Data Matrix", "<ESC>BX05050808000000001<ESC>DCDataMatrix 42", F::DataMatrix,
         "DataMatrix 42"},
        {"Data Matrix of a given size", "<ESC>BX05050808018018001<ESC>DCsized", F::DataMatrix,
         "sized"},
    };
    test::ExpectDecodesInEveryDirection(cases);
}

// A symbol the decoder cannot read: its extent must match the symbology's at the sizes the
// command gives.
TEST(PreviewTwoDimensionalSymbols, MicroPdf417HasItsSize) {
    // MicroPDF417 in two columns: 55 modules wide, rows of the height asked for, in one of the
    // row counts two columns allow.
    const test::RenderedJob micro = test::Render(
        test::OneLabel(Bytes("<ESC>H0101<ESC>V0101<ESC>2D12,3,7,2,14<ESC>DN0011,MICRO PDF 1")),
        test::Geometry(600, 600));
    const DotRect mbox = micro.labels.at(0).InkBox();
    EXPECT_EQ(mbox.x0, 100);
    EXPECT_EQ(mbox.y0, 100);
    EXPECT_EQ(mbox.x1 - mbox.x0, 55 * 3);
    const std::int64_t height = mbox.y1 - mbox.y0;
    EXPECT_EQ(height % 7, 0);
    const std::vector<std::int64_t> rows = {8, 11, 14, 17, 20, 23, 26};
    EXPECT_NE(std::find(rows.begin(), rows.end(), height / 7), rows.end()) << height / 7;
    EXPECT_TRUE(micro.labels[0].legend.empty());
}

}  // namespace
}  // namespace quern
