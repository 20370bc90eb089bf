#include "interpreter/interpreter.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/bytes.h"
#include "support/ink.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;
using test::Geometry;
using test::GraphicCommand;
using test::OneLabel;
using test::Pattern;
using test::Render;

TEST(PreviewInterpreter, FramesQuantitiesAndTheLabelSize) {
    // The job header's settings blocks are no labels; ESC "A1" (height, width) sets the
    // picture for the labels after it, and the columns outside the label count only without it.
    const std::string header = Bytes(
        "<NUL><NUL><ESC>A<ESC>CS3<ESC>A1"
        "0120"
        "0200<ESC>Z<NUL><NUL><ESC>A<ESC>CP1<ESC>Z");
    const std::string labels = Bytes(
        "<ESC>A<ESC>%1<ESC>L0303<ESC>P05<ESC>H0011<ESC>V0011<ESC>FW01H0001<ESC><NUL>0<ESC>Q3<ESC>Z"
        "<ESC>A<ESC>H0011<ESC>V0011<ESC>FW01H0001<ESC>~A0002<ESC>Q12<ESC>Z");
    const auto withSize = Render(header + labels, Geometry(64, 48, 16));
    ASSERT_EQ(withSize.labels.size(), 2u);
    EXPECT_TRUE(withSize.finished);
    EXPECT_TRUE(withSize.notes.empty());
    const auto& first = withSize.labels[0];
    const auto& second = withSize.labels[1];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.quantity, 3);
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.quantity, 12);
    EXPECT_EQ(first.ink.Width(), 200);
    EXPECT_EQ(first.ink.Height(), 120);
    EXPECT_EQ(first.labelLeft, 0);
    // Direction and the like start afresh with every label: the second dot is upright.
    EXPECT_TRUE(first.Ink(10, 9));
    EXPECT_TRUE(second.Ink(10, 10));

    const auto fromLayout = Render(labels, Geometry(64, 48, 16));
    ASSERT_EQ(fromLayout.labels.size(), 2u);
    EXPECT_EQ(fromLayout.labels[0].ink.Width(), 64);
    EXPECT_EQ(fromLayout.labels[0].ink.Height(), 48);
    EXPECT_EQ(fromLayout.labels[0].labelLeft, 16);
    // Ink in the columns outside the label is there but will not be printed: the legend says so.
    EXPECT_TRUE(fromLayout.labels[1].LegendHas("超出標籤範圍"));
    // A job that announces the layout's own print area keeps the columns outside the label.
    const auto sameSize = Render(Bytes("<ESC>A<ESC>A1"
                                       "0048"
                                       "0064<ESC>Z") +
                                     labels,
                                 Geometry(64, 48, 16));
    EXPECT_EQ(sameSize.labels.at(0).labelLeft, 16);
}

TEST(PreviewInterpreter, LabelSizesItCannotDrawAreRefused) {
    struct Case {
        const char* what;
        std::string job;
        PreviewGeometry geometry;
        std::string code;
        std::string width;  // the part of the message
    };
    const Case cases[] = {
        {"ESC A1 above the limit",
         Bytes("<ESC>A<ESC>A1"
               "0100"
               "20001<ESC>Z") +
             OneLabel(""),
         Geometry(10, 10), "Q602", "20001"},
        {"ESC A1 of eight-digit sides",
         Bytes("<ESC>A<ESC>A1"
               "99999999"
               "99999999<ESC>Z") +
             OneLabel(""),
         Geometry(10, 10), "Q602", "99999999"},
        {"no size at all", OneLabel(""), Geometry(0, 0), "Q603", "0"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        try {
            Render(c.job, c.geometry);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(e.Code(), c.code) << e.what();
            EXPECT_EQ(e.Part("width"), c.width) << e.what();
        }
    }
    // The largest allowed size is drawn.
    EXPECT_EQ(Render(Bytes("<ESC>A<ESC>A1"
                           "0010"
                           "20000<ESC>Z") +
                         OneLabel(""),
                     Geometry(1, 1))
                  .labels.at(0)
                  .ink.Width(),
              20000);
}

// A command is read by the handler of its longest code; one that is not of that code's form
// falls to the shorter codes it begins with (ratio letters and barcode types) and at last is
// noted as unknown.
TEST(PreviewInterpreter, CommandsAreReadByTheirLongestCode) {
    struct Case {
        const char* what;
        std::string commands;
        bool ink;
        std::vector<std::string> legend;
    };
    const Case cases[] = {
        {"settings put no ink", "<ESC>CS3<ESC>PO3+010<ESC>~B0001<ESC>#E5<ESC>W1<ESC>AR", false, {}},
        {"zero slash setting of no number", "<ESC>WX", false, {"無法辨識的指令，未繪製: <ESC>WX"}},
        {"variable ratio settings that are no numbers: a ratio 1:3 barcode of type T",
         "<ESC>H0011<ESC>V0011<ESC>BT02100DATA",
         true,
         {"條碼類型 T 無法預覽，以方框表示: 「DATA」"}},
        {"Data Matrix data without its settings: a ratio 1:2 Code 93",
         "<ESC>H0011<ESC>V0011<ESC>DC0205004CODE",
         true,
         {}},
        {"QR Code settings of another model: not an Interleaved 2 of 5 either",
         "<ESC>2D31,M",
         false,
         {"無法辨識的指令，未繪製: <ESC>2D31,M"}},
        {"printer setting letter after C that is none: not a Code 93 either",
         "<ESC>CX",
         false,
         {"無法辨識的指令，未繪製: <ESC>CX"}},
        {"label size that is no number: not an MSI barcode either",
         "<ESC>A1x",
         false,
         {"無法辨識的指令，未繪製: <ESC>A1x"}},
        {"ratio letters 2:5 before no numbers",
         "<ESC>BD10100x",
         false,
         {"無法辨識的指令，未繪製: <ESC>BD10100x"}},
        {"a code nothing begins with", "<ESC>TX", false, {"無法辨識的指令，未繪製: <ESC>TX"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        const auto rendered = Render(OneLabel(Bytes(c.commands)), Geometry(400, 200));
        ASSERT_EQ(rendered.labels.size(), 1u);
        EXPECT_EQ(!rendered.labels[0].InkBox().Empty(), c.ink);
        EXPECT_EQ(rendered.labels[0].legend, c.legend);
    }
}

TEST(PreviewInterpreter, LegendListsWhatThePictureCannotShow) {
    const std::string job =
        OneLabel(Bytes("<ESC>IP0e:z,d:3034257B,i:E2003412,i:00001111;"
                       "<ESC>H0011<ESC>V0011<ESC>KQ12"
                       "<ESC>H0181<ESC>V0011<ESC>MABCDEFG"
                       "<ESC>H0011<ESC>V0091<ESC>D902020DATA"
                       "<ESC>%7<ESC>H0011<ESC>V0011<ESC>FW01H0001"
                       "<ESC>%0<ESC>H0151<ESC>V0041<ESC>BX05050101010010001<ESC>DCmore than ten by "
                       "ten cells hold"));
    const auto rendered = Render(job, Geometry(200, 120));
    const auto& label = rendered.labels.at(0);
    const std::vector<std::string> want = {
        "RFID 標籤寫入 (不列印): EPC 「3034257B」；其他 2 個欄位已遮蔽 (****)",
        "無法辨識的指令，未繪製: <ESC>KQ12",
        "超出標籤範圍，印不完整: 文字 「ABCDEFG」",
        "內建字型 M 以等寬字型近似",
        "條碼類型 9 無法預覽，以方框表示: 「DATA」",
        "方向 7 無法辨識，以正向繪製",
        "Data Matrix 的尺寸容不下資料，改由資料決定",
    };
    EXPECT_EQ(label.legend, want);
    // Access and kill codes appear nowhere.
    for (const auto& line : label.legend) {
        EXPECT_EQ(line.find("E2003412"), std::string::npos);
        EXPECT_EQ(line.find("00001111"), std::string::npos);
    }
}

TEST(PreviewInterpreter, NoNoteQuotesWhatFollowsAnRfidWritesEpc) {
    // The access code "S3CR3T" must appear in no legend line, no note and no drawn object a
    // check reads, whatever splits or cuts the write; the EPC itself stays shown. An ESC
    // inside the EPC makes the rest of the write read as further commands.
    const std::string farRight = "<ESC>H0190<ESC>V0001";
    struct Case {
        const char* what;
        std::string job;
    };
    const Case cases[] = {
        {"ESC in the EPC: the rest reads as an unknown command",
         OneLabel(Bytes("<ESC>IP0e:z,d:30<ESC>34,i:S3CR3T;"))},
        {"ESC in the EPC: the rest reads as a text, drawn past the label's edge",
         OneLabel(Bytes(farRight + "<ESC>IP0e:z,d:30<ESC>M34,i:S3CR3T;"))},
        {"ESC in the EPC: the rest reads as a barcode of no known type",
         OneLabel(Bytes("<ESC>IP0e:z,d:30<ESC>BD9,i:S3CR3T;"))},
        {"ESC in the EPC: the rest reads as a Code 128",
         OneLabel(Bytes("<ESC>IP0e:z,d:30<ESC>BG02060>HS3CR3T,i:S3CR3T;"))},
        {"two ESC in the EPC, a position command between them",
         OneLabel(Bytes("<ESC>IP0e:z,d:30<ESC>H0190<ESC>M34,i:S3CR3T;"))},
        {"ESC after a \";\" in the EPC", OneLabel(Bytes("<ESC>IP0e:z,d:30;<ESC>X,i:S3CR3T;"))},
        {"a write longer than the longest command kept, cut after its first bytes",
         OneLabel(Bytes("<ESC>IP0e:z,d:30,i:S3CR3T") +
                  std::string(CommandReader::kMaxCommand + (2 << 20), '0') + Bytes(";"))},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        // In pieces, so that a write with no ESC for longer than the longest command is cut.
        const auto rendered = Render(c.job, Geometry(200, 40), std::size_t{1} << 20);
        std::vector<std::string> lines = rendered.notes;
        for (const auto& label : rendered.labels) {
            lines.insert(lines.end(), label.legend.begin(), label.legend.end());
            // Nor does what a check reads of the drawn objects.
            for (const DrawnObject& o : label.objects)
                lines.insert(lines.end(), {o.kind, o.data, o.encoded, o.problem});
        }
        bool epcShown = false;
        for (const auto& line : lines) {
            EXPECT_EQ(line.find("S3"), std::string::npos) << line;
            epcShown = epcShown || line.find("EPC 「30") != std::string::npos;
        }
        EXPECT_TRUE(epcShown || rendered.labels.empty());
    }
}

TEST(PreviewInterpreter, PiecesOfAnySizeGiveTheSamePictures) {
    const std::string job =
        Bytes(
            "<ESC>A<ESC>A1"
            "0060"
            "0080<ESC>Z") +
        OneLabel(
            Bytes("<ESC>%2<ESC>H0061<ESC>V0041") + GraphicCommand(Pattern()) +
            Bytes("<ESC>%0<ESC>H0003<ESC>V0003<ESC>2D30,M,02,C,1<CR><LF><ESC>DN0005,A<ESC>BC") +
            Bytes("<ESC>H0003<ESC>V0050<ESC>BK0202100000003A<ESC>Z")) +
        OneLabel(Bytes("<ESC>H0011<ESC>V0011<ESC>SText"));
    const auto whole = Render(job, Geometry(1, 1));
    ASSERT_EQ(whole.labels.size(), 2u);
    for (const std::size_t piece : {1u, 2u, 7u, 64u}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const auto pieces = Render(job, Geometry(1, 1), piece);
        ASSERT_EQ(pieces.labels.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(pieces.labels[i].ink == whole.labels[i].ink);
            EXPECT_EQ(pieces.labels[i].legend, whole.labels[i].legend);
        }
    }
}

// The list of drawn objects is kept only for a check that asks for it, and only up to its
// limit a label: a job of many small drawings costs no memory beyond it.
TEST(PreviewInterpreter, DrawnObjectsAreKeptOnlyWhenAskedAndUpToTheLimit) {
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += Bytes("<ESC>H0010<ESC>V0010<ESC>FW02H0010");
    const std::string job = OneLabel(lines) + OneLabel(Bytes("<ESC>H0010<ESC>V0010<ESC>FW02H0010"));
    struct Case {
        const char* what;
        std::size_t maxBytes;  // 0: not kept
        std::size_t firstLabelObjects;
        bool cutNoted;
    };
    const std::size_t limit = 100 * (sizeof(DrawnObject) + 4);
    const Case cases[] = {
        {"not asked for", 0, 0, false},
        {"asked for, within the limit", PreviewInterpreter::kMaxDrawnObjectBytes, 2000, false},
        {"asked for, over the limit", limit, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RenderedJob out;
        test::CaptureSink sink(out);
        PreviewInterpreter preview(Geometry(64, 48), CodePage("CP950"), sink);
        if (c.maxBytes > 0)
            preview.KeepDrawnObjects(c.maxBytes);
        preview.Feed(job);
        preview.Finish();
        ASSERT_EQ(out.labels.size(), 2u);
        EXPECT_EQ(out.labels[0].objects.size(), c.firstLabelObjects);
        std::string legend;
        for (const auto& line : out.labels[0].legend)
            legend += line + "\n";
        EXPECT_EQ(legend.find(std::to_string(limit)) != std::string::npos, c.cutNoted) << legend;
        // The next label starts with a fresh allowance.
        EXPECT_EQ(out.labels[1].objects.size(), c.maxBytes > 0 ? 1u : 0u);
    }
}

}  // namespace
}  // namespace quern
