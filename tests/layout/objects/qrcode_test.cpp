#include "layout/objects/qrcode.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::LoadLabel;
using test::ObjectCommands;

constexpr const char* kNR = "Device=NR-Test\n";

TEST(QRCode, InlineData) {
    struct Case {
        const char* what;
        const char* printerKeys;  // [Printer] keys
        const char* section;
        const char* record;
        std::string want;
    };
    const Case cases[] = {
        {"defaults", kNR, "[Q1]\nTEXT=1,3\n", "ABC",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0003,ABC")},
        {"every key; rotation sent as written", kNR,
         "[Q1]\nHorizontal=10\nVertical=5.0625\nRotate=90\nERRLEVEL=H\nCELLSIZE=123\n"
         "CONNECTMODE=0\nDATATYPE=Mixed\nTEXT=\"X\",1,2\n",
         "ABC", Bytes("<ESC>%90<ESC>H0082<ESC>V0042<ESC>2D30,H,123,M,0<CR><LF><ESC>DN0003,XAB")},
        {"escapes counted after replacement", kNR, "[Q1]\nTEXT=1,11\n", "A&h0dB&H0AC",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0005,A<CR>B<LF>C")},
        {"empty value still sent", kNR, "[Q1]\nTEXT=20,3\n", "ABC",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0000,")},
        {"empty DATATYPE and ValueType take the defaults", kNR,
         "[Q1]\nDATATYPE=\nValueType=\nTEXT=1,3\n", " b ",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0003, b ")},
        {"delimited records are still cut by columns", "Device=NR-Test\nFormat=Delimited\n",
         "[Q1]\nValueType=U\nTEXT=3,3\n", "ab,cd,ef",
         Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0003,,CD")},
        {"horizontal offset of a printer outside the families", "Device=LP\nWidth=100\n",
         "[Q1]\nHorizontal=1\nVertical=1\nTEXT=1,1\n", "Z",
         Bytes("<ESC>%0<ESC>H0042<ESC>V0009<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0001,Z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.section, c.printerKeys);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }
}

TEST(QRCode, LargeDataCountKeepsAllItsDigits) {
    const std::string value(12345, 'x');
    const auto gin = LoadLabel("[Q1]\nTEXT=1,20000\n");
    const std::string got = ObjectCommands(*gin, value);
    const std::string head = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF>");
    EXPECT_BYTES(head + Bytes("<ESC>DN12345,") + value, got);
}

TEST(QRCode, DataFromFile) {
    const test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 1234; ++i)
        bytes += static_cast<char>(i % 256);  // 0x00 and 0x1B among them
    const std::string full = dir.Write("full.bin", bytes);
    const std::string big = dir.Write("big.txt", std::string(10000, '7'));
    const std::string blank = dir.Write("blank.txt", Bytes("  <CR><LF><NUL><TAB>"));
    const std::string empty = dir.Write("empty.txt", "");
    const std::string head = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF>");

    struct Case {
        const char* what;
        std::string record;
        std::string want;
    };
    const Case cases[] = {
        {"every byte, counted", full, head + Bytes("<ESC>DN1234,") + bytes},
        {"five-digit count", big, head + Bytes("<ESC>DN10000,") + std::string(10000, '7')},
        {"blank file: no command", blank, ""},
        {"empty file: no command", empty, ""},
    };
    const auto gin = LoadLabel("[Q1]\nFileName=1\nTEXT=1,500\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }

    try {
        ObjectCommands(*gin, dir / "none.txt");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ(std::string(e.what()), "找不到資料檔 " + dir / "none.txt");
    }
}

}  // namespace
}  // namespace quern
