/*
 * Checks QR output through the label fixture, using whole templates and the exact bytes expected.
 * The shared symbol prefix is followed by DN, a count of the final data bytes, and the data
 * itself. Inline and file data use the same count format, padded to four digits and growing to
 * five when needed. The missing-file check at the end loads a label separately to obtain the error
 * text.
 */
#include "layout/objects/qrcode.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::CommandCase;

const std::string kDefaultSymbol = Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>2D30,L,02,C,1<CR><LF>");

TEST(QRCode, InlineData) {
    // With each key set, Vertical 5.0625 is 40.5 dots, rounded to 41 and sent as 42. Cell size 123
    // is sent whole, Mixed is cut to M, and the literal X joins columns 1 and 2 to make XAB. The
    // last field of a case replaces the printer keys and has no section header. Printer LP adds 32
    // dots to 1 * 8 + 2, giving 42.
    const CommandCase cases[] = {
        {"defaults", "[Q1]\nTEXT=1,3\n", "ABC", kDefaultSymbol + Bytes("<ESC>DN0003,ABC")},
        {"every key; rotation sent as written",
         "[Q1]\nHorizontal=10\nVertical=5.0625\nRotate=90\nERRLEVEL=H\nCELLSIZE=123\n"
         "CONNECTMODE=0\nDATATYPE=Mixed\nTEXT=\"X\",1,2\n",
         "ABC", Bytes("<ESC>%90<ESC>H0082<ESC>V0042<ESC>2D30,H,123,M,0<CR><LF><ESC>DN0003,XAB")},
        {"escapes counted after replacement", "[Q1]\nTEXT=1,11\n", "A&h0dB&H0AC",
         kDefaultSymbol + Bytes("<ESC>DN0005,A<CR>B<LF>C")},
        {"empty value still sent", "[Q1]\nTEXT=20,3\n", "ABC",
         kDefaultSymbol + Bytes("<ESC>DN0000,")},
        {"empty DATATYPE and ValueType take the defaults",
         "[Q1]\nDATATYPE=\nValueType=\nTEXT=1,3\n", " b ",
         kDefaultSymbol + Bytes("<ESC>DN0003, b ")},
        {"five-digit count", "[Q1]\nTEXT=1,20000\n", std::string(12345, 'x'),
         kDefaultSymbol + Bytes("<ESC>DN12345,") + std::string(12345, 'x')},
        {"delimited records are still cut by columns", "[Q1]\nValueType=U\nTEXT=3,3\n", "ab,cd,ef",
         kDefaultSymbol + Bytes("<ESC>DN0003,,CD"), "Device=NR-Test\nFormat=Delimited\n"},
        {"horizontal offset of a printer outside the families",
         "[Q1]\nHorizontal=1\nVertical=1\nTEXT=1,1\n", "Z",
         Bytes("<ESC>%0<ESC>H0042<ESC>V0009<ESC>2D30,L,02,C,1<CR><LF><ESC>DN0001,Z"),
         "Device=LP\nWidth=100\n"},
    };
    test::ExpectCommands(cases);
}

TEST(QRCode, DataFromFile) {
    const test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 1234; ++i)
        bytes += static_cast<char>(i % 256);  // 0x00 and 0x1B among them
    const std::string big(10000, '7');
    // The cases take pointers into this string, so it must stay alive and unchanged until
    // ExpectCommands has run.
    const std::string tpl = "[Q1]\nFileName=1\nTEXT=1,500\n";
    // The raw file bytes are added outside Bytes, so nothing in them can be mistaken for a control
    // code name. Blank and empty files give no output at all, not even the symbol prefix.
    const CommandCase cases[] = {
        {"every byte, counted", tpl.c_str(), dir.Write("full.bin", bytes),
         kDefaultSymbol + Bytes("<ESC>DN1234,") + bytes},
        {"five-digit count", tpl.c_str(), dir.Write("big.txt", big),
         kDefaultSymbol + Bytes("<ESC>DN10000,") + big},
        {"blank file: no command", tpl.c_str(),
         dir.Write("blank.txt", Bytes("  <CR><LF><NUL><TAB>")), ""},
        {"empty file: no command", tpl.c_str(), dir.Write("empty.txt", ""), ""},
    };
    test::ExpectCommands(cases);

    const auto gin = test::LoadLabel(tpl);
    EXPECT_EQ(test::ErrorOf(*gin, dir / "none.txt"), "找不到資料檔 " + dir / "none.txt");
}

}  // namespace
}  // namespace quern
