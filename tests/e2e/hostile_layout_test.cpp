// Layouts and data that cannot print: values beyond what the arithmetic and the command fields
// hold, commands smuggled in through the data, inputs without end. Each must stop the run with
// one message and no job, never print what wrapped numbers give.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/messages.h"
#include "support/run.h"

namespace quern {
namespace {

using test::RunQuern;
using test::TempDir;

struct Refusal {
    const char* section;  // the object section, keys one a line
    const char* key;
    const char* value;
    bool inPrinter = false;  // the key belongs to [Printer], after the section's keys
};

// Runs the layout over one record into a file and expects a refusal: status 1, one "quern: "
// line with its code (no sanitizer report) and no output file; in English the same code.
void ExpectRefused(const std::string& layoutText, const std::string& data, const std::string& what,
                   const std::vector<std::string>& options = {}, const std::string& code = "") {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", layoutText);
    const std::string records = dir.Write("data.txt", data);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", dir / "job.prn", layout, records});
    const test::RunResult r = RunQuern(args, dir.Path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("^quern: Q[0-9]{3}: [^\n]*\n$"))) << r.err;
    if (!code.empty()) {
        EXPECT_TRUE(test::IsMessage(r.err, code));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "job.prn"));
    // The same refusal in English: the same code, and nothing of it in Chinese.
    const test::RunResult english = RunQuern(args, dir.Path(), {"LANG=en_US.UTF-8"});
    EXPECT_EQ(english.status, 1);
    EXPECT_EQ(english.err.substr(0, 12), r.err.substr(0, 12)) << english.err;
    EXPECT_FALSE(test::HasCjk(english.err)) << english.err;
}

TEST(HostileLayout, ExtremeValuesAreRefused) {
    const Refusal cases[] = {
        {"[I1]\nText=1,5\n", "Horizontal", "2147483647"},
        {"[I1]\nText=1,5\n", "Vertical", "-2147483648"},
        {"[I1]\nText=1,5\n", "Horizontal", "1e300"},
        {"[I1]\nText=1,5\n", "HExpansion", "2147483647"},
        {"[I1]\nText=1,5\n", "Pitch", "-2147483648"},
        {"[A1]\nFontStyle=A\nFontWidth=12\nFontHeight=14\nTEXT=1,5\n", "FontBold", "2147483647"},
        {"[A1]\nFontStyle=A\nFontBold=0\nFontHeight=14\nTEXT=1,5\n", "FontWidth", "1000"},
        {"[B1]\nBARCODE=1\nRATIO=1:2\nSpace=1\nTEXT=1,5\n", "HEIGHT", "1e300"},
        {"[B1]\nBARCODE=1\nRATIO=1:2\nHEIGHT=5\nTEXT=1,5\n", "Space", "2147483647"},
        {"[C1]\nWidth=30\nDesceder=2\nTEXT=1,12\n", "Height", "2147483647"},
        {"[E1]\nTEXT=1,5\nNarrowBar=2\nWideBar=5\nNarrowSpace=2\nWideSpace=4\n", "HEIGHT",
         "2147483647"},
        {"[E1]\nTEXT=1,5\nNarrowBar=2\nNarrowSpace=2\nWideSpace=4\nHEIGHT=6\n", "WideBar",
         "-2147483648"},
        {"[L1]\nHThickness=2\nVThickness=2\nVLength=28\n", "HLength", "1e300"},
        {"[L1]\nHLength=48\nVThickness=2\nVLength=28\n", "HThickness", "2147483647"},
        {"[L1]\nHThickness=2\nVThickness=2\nVLength=28\n", "HLength", "1300"},
        {"[O1]\nLeft=1\nTop=1\nHeight=5\n", "Width", "2147483647"},
        {"[R1]\nWidth=20\n", "Height", "-2147483648"},
        {"[Q1]\nERRLEVEL=M\nTEXT=1,5\n", "CELLSIZE", "2147483647"},
        {"[T1]\nFONTNAME=DejaVu Sans\nTEXT=1,5\n", "FONTSIZE", "2147483647"},
        {"[T1]\nFONTNAME=DejaVu Sans\nFONTSIZE=10\nTEXT=1,5\n", "FONTBOLD", "2147483647"},
        {"[T1]\nFONTNAME=DejaVu Sans\nFONTSIZE=10\nFONTWIDTH=10\nTEXT=1,5\n", "FONTHEIGHT",
         "60000"},
        {"Device=NR-Test\nHeight=80\n", "Width", "2147483647", true},
        {"Device=NR-Test\nWidth=100\n", "Height", "1300", true},
    };
    for (const Refusal& c : cases) {
        const std::string setting = std::string(c.key) + "=" + c.value + "\n";
        const std::string layout =
            c.inPrinter ? "[Printer]\n" + std::string(c.section) + setting + "[I1]\nText=1,5\n"
                        : "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=80\n" +
                              std::string(c.section) + setting;
        ExpectRefused(layout, "0123456789\r\n", layout);
    }
}

TEST(HostileLayout, FieldsThatOverflowTheirWidthAreRefused) {
    // A 45 mm barcode at 24 dots per millimetre needs 4 digits in a 3-digit field; a PDF417
    // data file over 9,999 bytes; a position beyond the 4-digit field.
    TempDir dir;
    const std::string big = dir.Write("big.txt", std::string(12000, 'x'));
    const std::pair<std::string, std::string> cases[] = {
        {"[Printer]\nDevice=NR-Test\n[B1]\nBARCODE=1\nHEIGHT=45\nTEXT=1,5\n", "height"},
        {"[Printer]\nDevice=NR-Test\n[P1]\nFileName=1\nTEXT=\"" + big + "\"\n", "PDF417 count"},
        {"[Printer]\nDevice=NR-Test\n[I1]\nHorizontal=1300\nText=1,5\n", "position"},
    };
    for (const auto& [layout, what] : cases)
        ExpectRefused(layout, "0123456789\r\n", what, {"--dpi", "600"});
}

TEST(HostileLayout, EscapeBytesFromTheDataAreRefused) {
    // One record that would otherwise end the label and start a second of 500 copies.
    const std::string record = test::Bytes("AB<ESC>Q500<ESC>Z<ESC>A<ESC>Q7\r\n");
    const char* objects[] = {
        "[I1]\nText=1,20\n",
        "[B1]\nBARCODE=1\nHEIGHT=5\nTEXT=1,20\n",
        "[V1]\nTEXT=1,20\n",
        "[U1]\nEPC=1,20\n",
    };
    for (const char* object : objects)
        ExpectRefused(std::string("[Printer]\nDevice=NR-Test\n") + object, record, object, {},
                      "Q114");
    // Data Matrix data runs to the next ESC too, and "&H1B" in its value becomes one.
    ExpectRefused("[Printer]\nDevice=NR-Test\n[M1]\nTEXT=1,20\n", "AB&H1BQ500&H1BZ\r\n",
                  "Data Matrix", {}, "Q114");
}

TEST(HostileLayout, LayoutThatIsNotARegularFileIsRefused) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", "a\r\n");
    const test::RunResult r = RunQuern({"-o", dir / "job.prn", "/dev/zero", data}, dir.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("quern: ", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "job.prn"));
}

}  // namespace
}  // namespace quern
