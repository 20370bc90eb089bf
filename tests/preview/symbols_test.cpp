// The preview's barcodes are read back by an independent decoder: every symbol must carry
// the data the job sent, in every direction.
#include <gtest/gtest.h>

#include "preview/render.h"
#include "preview/symbols.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;

// Each row becomes four whole jobs, one for each value of ESC %. A job is rendered to ink, and the
// decoder then reads the symbol from that ink alone, so a wrong bar, module or turn shows up as a
// failed or different read.
TEST(PreviewSymbols, DecodeToTheJobsDataInEveryDirection) {
    using F = ZXing::BarcodeFormat;
    struct Case {
        const char* what;
        const char* command;  // after ESC "H" / "V"; readable bytes
        F format;
        // The text as the decoder gives it, which can differ from the bytes sent: Code 39 loses
        // its asterisks while Codabar keeps its A and B, and EAN-13 gains a check digit
        // (490123456789 is sent, 4901234567894 is read).
        std::string want;
        const char* identifier = nullptr;  // symbology identifier, when it matters
    };
    const Case cases[] = {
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
        {"QR Code", "<ESC>2D30,M,04,C,1<CR><LF><ESC>DN0014,QR <ESC> data 1234", F::QRCode,
         "QR \x1B data 1234"},
        {"PDF417", "<ESC>BK0309204000015PDF417 data 123", F::PDF417, "PDF417 data 123"},
        {"Data Matrix", "<ESC>BX05050808000000001<ESC>DCDataMatrix 42", F::DataMatrix,
         "DataMatrix 42"},
        {"Data Matrix of a given size", "<ESC>BX05050808018018001<ESC>DCsized", F::DataMatrix,
         "sized"},
        {"GS1 DataBar", "<ESC>EU0104000112345678901", F::DataBar, "01123456789011"},
        {"GS1 DataBar Expanded", "<ESC>EU060300(01)98898765432106(3202)012345", F::DataBarExpanded,
         "(01)98898765432106(3202)012345"},
    };
    for (const auto& c : cases) {
        for (int direction = 0; direction < 4; ++direction) {
            SCOPED_TRACE(std::string(c.what) + ", direction " + std::to_string(direction));
            // The direction is set before the position. Position 651 counts from 1, so the symbol
            // starts at dot 650, the middle of the 1300 by 1300 area, with the same room whichever
            // way it runs.
            const std::string job = Bytes("<ESC>A<ESC>%" + std::to_string(direction) +
                                          "<ESC>H0651<ESC>V0651" + c.command + "<ESC>Q1<ESC>Z");
            const test::RenderedJob rendered = test::Render(job, test::Geometry(1300, 1300));
            ASSERT_EQ(rendered.labels.size(), 1u);
            // The streamed legend[0] is evaluated only when the check fails, that is when the
            // legend has an entry, so an empty legend is never indexed.
            EXPECT_TRUE(rendered.labels[0].legend.empty()) << rendered.labels[0].legend[0];
            const ZXing::Result result =
                test::DecodeSymbol(rendered.labels[0].ink, c.format, direction % 2 == 1);
            // An unreadable symbol ends the whole test here, leaving later directions and rows
            // untried; a wrong text below is noted and the loop goes on.
            ASSERT_TRUE(result.isValid());
            EXPECT_EQ(result.text(), c.want);
            // A leading FNC1 is not part of the decoded text, so only the identifier ]C1 tells
            // GS1-128 from plain Code 128. An FNC1 between fields does show in the text, as 0x1D.
            if (c.identifier != nullptr) {
                EXPECT_EQ(result.symbologyIdentifier(), c.identifier);
            }
        }
    }
}

// Symbols the decoder cannot read: their extent must match the symbology's at the sizes the
// command gives.
TEST(PreviewSymbols, UnreadableSymbolsHaveTheirSize) {
    // GS1 DataBar Limited: 10 modules high, its bars spanning at most 79 modules.
    const test::RenderedJob limited =
        test::Render(test::OneLabel(Bytes("<ESC>H0101<ESC>V0101<ESC>EU0503000112345678901")),
                     test::Geometry(600, 300));
    // Position 0101 counts from 1 and the box from 0, hence the 100s below. The box's far edges
    // are exclusive, so y1 - y0 is the height itself: 10 modules of 3 dots make 30.
    const DotRect box = limited.labels.at(0).InkBox();
    EXPECT_EQ(box.y0, 100);
    EXPECT_EQ(box.y1 - box.y0, 30);
    EXPECT_GE(box.x0, 100);
    // The width is held between bounds: the ink may start right of dot 100 but must end by 337 and
    // span at least 210 dots.
    EXPECT_LE(box.x1, 100 + 79 * 3);
    EXPECT_GE(box.x1 - box.x0, 70 * 3);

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
    // Checked first because the division below rounds down: 100 dots would otherwise pass as 14
    // rows of 7.
    EXPECT_EQ(height % 7, 0);
    const std::vector<std::int64_t> rows = {8, 11, 14, 17, 20, 23, 26};
    EXPECT_NE(std::find(rows.begin(), rows.end(), height / 7), rows.end()) << height / 7;
    EXPECT_TRUE(micro.labels[0].legend.empty());
}

TEST(PreviewSymbols, Code128DataThatCannotBeCodedIsReported) {
    struct Case {
        const char* what;
        std::string data;
        std::string error;
    };
    // >I123 codes the pair 12 and is left with a lone 3; >I12AB gets past 12 and stops at the
    // letters. Both give the same message, while the subset A and B rows name the offending byte
    // in hex.
    const Case cases[] = {
        {"odd digit in subset C", ">I123", "Code 128 subset C needs pairs of digits"},
        {"letter in subset C", ">I12AB", "Code 128 subset C needs pairs of digits"},
        {"lower case in subset A", ">Gab", "Code 128 subset A has no character 0x61"},
        {"byte above 0x7F in subset B", ">H\xC3", "Code 128 subset B has no character 0xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh strings for each row, so a message left by one row cannot satisfy the next.
        std::string text, error;
        EXPECT_TRUE(Code128Codewords(c.data, text, error).empty());
        EXPECT_EQ(error, c.error);
    }
    // A label with such data shows a placeholder and says why.
    const test::RenderedJob job = test::Render(
        test::OneLabel(Bytes("<ESC>H0011<ESC>V0011<ESC>G02080>I123")), test::Geometry(400, 200));
    EXPECT_TRUE(
        job.labels.at(0).LegendHas("Code 128 無法繪製 (Code 128 subset C needs pairs of digits)"));
    // The legend alone is not enough: something must also be drawn where the barcode would have
    // been.
    EXPECT_FALSE(job.labels[0].InkBox().Empty());
}

}  // namespace
}  // namespace quern
