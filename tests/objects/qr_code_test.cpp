#include "objects/qr_code.h"

#include <gtest/gtest.h>

#include "support/objects.h"
#include "support/run.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<QrCode>("Q1", c);
}

std::string Commands(const std::string& keys, std::string_view record) {
    return FirstObjectCommands<QrCode>(std::string(kNRPrinter) + "[Q1]\n" + keys, record);
}

const std::string kDefaultSymbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF>");

TEST(QrCode, WorkedExample) {
    Check({"defaults at 0/0 with the value ABC", "TEXT=1,3\n", "ABC",
           "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0003,ABC"});
}

TEST(QrCode, InlineData) {
    const ObjectCase cases[] = {
        {"every key; rotation sent as written; cell size 123 does not fit its two-digit field",
         "Horizontal=10\nVertical=5.0625\nRotate=90\nERRLEVEL=H\nCELLSIZE=123\nCONNECTMODE=0\n"
         "DATATYPE=Mixed\nTEXT=\"X\",1,2\n",
         "ABC", "refused: 2D30 cc 的值 123"},
        {"escapes counted after replacement", "TEXT=1,11\n", "A&h0dB&H0AC",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0005,A<CR>B<LF>C"},
        {"an empty value sends no symbol", "TEXT=20,3\n", "ABC", ""},
        {"empty DATATYPE and ValueType take the defaults", "DATATYPE=\nValueType=\nTEXT=1,3\n",
         " b ", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0003, b "},
        {"delimited records give fields, literals between them", "ValueType=U\nTEXT=F2,\"-\",F3\n",
         "ab,cd,ef", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0005,CD-EF",
         "[Printer]\nDevice=NR-Test\nFormat=Delimited\n"},
        {"the label's horizontal offset moves the symbol", "Horizontal=1\nVertical=1\nTEXT=1,1\n",
         "Z", "<ESC>%0<ESC>H0442<ESC>V0009<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0001,Z", kOffsetPrinter},
    };
    for (const ObjectCase& c : cases)
        Check(c);

    // A count of 12345 does not fit the four-digit field.
    const std::string big(12345, 'x');
    EXPECT_THAT((CommandsError<QrCode>(std::string(kNRPrinter) + "[Q1]\nTEXT=1,20000\n", big)),
                ::testing::HasSubstr("DN nnnn 的值 12345"));
}

TEST(QrCode, DataFromFile) {
    const TempDir dir;
    std::string bytes;
    for (int i = 0; i < 1234; ++i)
        bytes += static_cast<char>(i % 256);  // 0x00 and 0x1B among them
    const std::string big(10000, '7');
    struct Case {
        const char* what;
        std::string record;  // the data file's path
        std::string want;
    };
    const Case cases[] = {
        {"every byte, counted", dir.Write("full.bin", bytes),
         kDefaultSymbol + Bytes("<ESC>DN1234,") + bytes},
        {"a five-digit count does not fit its four-digit field: refused", dir.Write("big.txt", big),
         "refused: DN nnnn 的值 10000"},
        {"blank file: no command", dir.Write("blank.txt", Bytes("  <CR><LF><NUL><TAB>")), ""},
        {"empty file: no command", dir.Write("empty.txt", ""), ""},
    };
    const std::string keys = "FileName=1\nTEXT=1,500\n";
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        if (!CheckedRefusal<QrCode>(std::string(kNRPrinter) + "[Q1]\n" + keys, c.record, c.want))
            EXPECT_BYTES(c.want, Commands(keys, c.record));
    }
    EXPECT_EQ((CommandsError<QrCode>(std::string(kNRPrinter) + "[Q1]\n" + keys, dir / "none.txt")),
              "找不到資料檔 " + dir / "none.txt" + " (找過: " + dir / "none.txt" + ")");
}

}  // namespace
}  // namespace quern::test
