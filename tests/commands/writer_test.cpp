// The command writer: graphic placement and the label tail.
#include "commands/writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/bytes.h"

namespace quern::test {
namespace {

// 16 dots make 2 bytes a row and 8 rows make one unit of height, hence GB002001 and 2 x 8 = 16
// data bytes. The 4 black dots at the left are the high bits of the first byte, F0.
TEST(GraphicPlacement, SendsRowsTopFirstWithBlackAsOne) {
    MonoBitmap image(16, 8);
    image.FillRect(0, 0, 4, 1, true);
    std::string out;
    AppendGraphicPlacement(out, 0, 10, 20, image);
    EXPECT_BYTES(
        Bytes("<ESC>%0<ESC>H0010<ESC>V0020<ESC>GB002001<xF0><NUL>") + std::string(14, '\0'), out);
}

TEST(GraphicPlacement, SizesAndPositions) {
    struct Case {
        const char* what;
        int width, height;
        std::int32_t h, v;
        // Either the readable start of the output or, after "refused: ", a piece of the message of
        // the QuernError expected.
        std::string wantHead;
        std::size_t dataLength;
    };
    // Both fields of GB are the size divided by 8, rounded down: 15 dots wide gives 1 byte a row
    // and so 1 x 8 data bytes, 7 dots give none. The field holds at most 999, so the 1000 of 8000
    // dots has to be refused, not written with a digit too many.
    const Case cases[] = {
        {"7 wide: no whole byte", 7, 8, 1, 1, "<ESC>%0<ESC>H0001<ESC>V0001<ESC>GB000001", 0},
        {"0 high keeps its width", 16, 0, 1, 1, "<ESC>%0<ESC>H0001<ESC>V0001<ESC>GB002000", 0},
        {"8000 wide: 1000 bytes a row do not fit the three-digit field", 8000, 8, 1, 1,
         "refused: GB xxx 的值 1000", 0},
        {"15 wide: the last 7 columns are not sent", 15, 8, 1, 1,
         "<ESC>%0<ESC>H0001<ESC>V0001<ESC>GB001001", 8},
        {"a negative position does not fit the four-digit field", 8, 8, -5, 1, "refused: H 的值 -5",
         0},
        {"a five-digit position does not fit the four-digit field", 8, 8, 1, 12345,
         "refused: V 的值 12345", 0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        MonoBitmap image(c.width, c.height);
        // All black, so each data byte must be FF, and a wrong count of bytes or a stray white bit
        // shows in the comparison below.
        image.FillRect(0, 0, c.width, c.height, true);
        std::string out;
        constexpr std::string_view kRefused = "refused: ";
        if (c.wantHead.starts_with(kRefused)) {
            try {
                AppendGraphicPlacement(out, 0, c.h, c.v, image);
                // Reached only when nothing was thrown; without it a missing refusal would pass
                // unnoticed.
                ADD_FAILURE() << "not refused";
            } catch (const QuernError& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr(c.wantHead.substr(kRefused.size())));
            }
            continue;
        }
        AppendGraphicPlacement(out, 0, c.h, c.v, image);
        const std::string head = Bytes(c.wantHead);
        EXPECT_BYTES(head, out.substr(0, head.size()));
        EXPECT_EQ(out.substr(head.size()), std::string(c.dataLength, '\xFF'));
    }
}

TEST(GraphicPlacement, EscapeAndZeroBytesInTheDataPassUnchanged) {
    // Data bytes 1B 00: dots 3, 4, 6 and 7 of the first row are black, the rest white.
    MonoBitmap image(16, 8);
    // Dot 0 has the weight 80 hex, so these dots add up to 10 + 08 + 02 + 01 = 1B hex, the same
    // byte as <ESC>.
    for (int x : {3, 4, 6, 7})
        image.SetPixel(x, 0, true);
    // The placement is put between other commands to show that it only appends. Its data begins
    // with <ESC><NUL>, the bytes a cut command starts with in the tails below, and must still go
    // out neither doubled nor changed.
    std::string out = Bytes("<ESC>A");
    AppendGraphicPlacement(out, 0, 2, 3, image);
    out += Bytes("<ESC>Q1<ESC>Z");
    EXPECT_BYTES(Bytes("<ESC>A<ESC>%0<ESC>H0002<ESC>V0003<ESC>GB002001<ESC><NUL>") +
                     std::string(14, '\0') + Bytes("<ESC>Q1<ESC>Z"),
                 out);
}

TEST(LabelTail, CutterCountAndModeDecideTheTail) {
    struct Case {
        CutSettings cut;
        // Counted from 0, so label number index + 1 is what the cutter count divides: with a count
        // of 2 in mode 1, index 1 is the second label and gets 0001.
        std::int64_t index;
        bool last;
        int quantity;
        const char* want;
    };
    // In mode 1 a positive count gives 0001 on each label it divides and on the last, otherwise
    // 0000. A count of -1 waits for the last label: in mode 0 that one carries the quantity after
    // ~A, and in mode 1 the quantity moves into the cut command, leaving <ESC>Q1.
    const Case cases[] = {
        /* 0*/ {{0, 0}, 0, false, 3, "<ESC><NUL>0<ESC>Q3<ESC>Z"},
        /* 1*/ {{0, 1}, 4, true, 2, "<ESC><NUL>0<ESC>Q2<ESC>Z"},  // no cutter: the mode is not read
        /* 2*/ {{3, 0}, 0, false, 2, "<ESC>~A0003<ESC>Q2<ESC>Z"},
        /* 3*/ {{-1, 0}, 0, false, 2, "<ESC>~A0<ESC>Q2<ESC>Z"},
        /* 4*/ {{-1, 0}, 1, true, 2, "<ESC>~A0002<ESC>Q2<ESC>Z"},
        /* 5*/ {{2, 1}, 0, false, 1, "<ESC><NUL>0000<ESC>Q1<ESC>Z"},
        /* 6*/ {{2, 1}, 1, false, 1, "<ESC><NUL>0001<ESC>Q1<ESC>Z"},
        /* 7*/ {{2, 1}, 2, true, 1, "<ESC><NUL>0001<ESC>Q1<ESC>Z"},
        /* 8*/ {{-1, 1}, 0, false, 3, "<ESC><NUL>0<ESC>Q3<ESC>Z"},
        /* 9*/ {{-1, 1}, 1, true, 3, "<ESC><NUL>0003<ESC>Q1<ESC>Z"},
        /*10*/ {{1, 1}, 0, false, 3, "<ESC><NUL>0001<ESC>Q3<ESC>Z"},
        // Label counts past 2^31 keep counting: label 2^31 + 1 is the third of its three.
        /*11*/ {{3, 1}, std::int64_t{1} << 31, false, 1, "<ESC><NUL>0001<ESC>Q1<ESC>Z"},
        /*12*/ {{3, 1}, (std::int64_t{1} << 31) - 1, false, 1, "<ESC><NUL>0000<ESC>Q1<ESC>Z"},
        /*13*/ {{2, 1}, (std::int64_t{1} << 32) + 1, false, 1, "<ESC><NUL>0001<ESC>Q1<ESC>Z"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Case& c = cases[i];
        std::string out;
        AppendLabelTail(out, c.cut, c.index, c.last, c.quantity);
        EXPECT_BYTES(Bytes(c.want), out);
    }
}

// The tails a job keeps are those AppendLabelTail makes, label after label, whatever the cut
// settings make depend on the label's place and however large the quantity.
TEST(LabelTail, KeptTailsAreTheTailsOfEachLabel) {
    const CutSettings cuts[] = {{0, 0}, {0, 1}, {3, 0}, {-1, 0}, {2, 1}, {-1, 1}, {1, 1}, {1, 0}};
    // Repeats, changes in the number of digits, zero and a negative number follow one another, so
    // a tail kept from an earlier label and wrongly used again would show.
    const std::int32_t quantities[] = {1, 2, 1, 0, 150, -1, 99, 100, 2, 1};
    for (const CutSettings& cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cutter " << cut.cutter << " mode " << cut.cutMode);
        // One object serves all ten labels of a setting, in order, so what it keeps from one label
        // is there for the next.
        LabelTail tail(cut);
        for (std::size_t i = 0; i < std::size(quantities); ++i) {
            SCOPED_TRACE("label " + std::to_string(i));
            const bool last = i + 1 == std::size(quantities);
            // Both start with a character already in them, so a tail that replaced the text and
            // did not append to it would be found.
            std::string want = "x", got = "x";
            AppendLabelTail(want, cut, static_cast<std::int64_t>(i), last, quantities[i]);
            tail.Append(got, static_cast<std::int64_t>(i), last, quantities[i]);
            EXPECT_BYTES(want, got);
        }
    }
}

TEST(JobFrame, GapAndMemoryClear) {
    std::string out;
    AppendJobGap(out);
    // Built by count, because a literal of zero bytes would end at its first one.
    EXPECT_BYTES(std::string(10, '\0'), out);
    out.clear();
    AppendClearMemory(out);
    EXPECT_BYTES(std::string(100, '\0') + Bytes("<ESC>A<ESC>*<ESC>Z"), out);
}

}  // namespace
}  // namespace quern::test
