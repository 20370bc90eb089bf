// Records as integrators have them, through the real binary: QR Codes from delimited fields,
// fields by name from a header line or JSON Lines, counters and the clock, reprinted ranges
// and copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace quern::test {
namespace {

constexpr const char* kPrinter =
    "[Printer]\nDevice=NR-Test\nWidth=60\nHeight=40\nFormat=Delimited\nDelimitedChar=,\n"
    "StrictDelimiter=1\n";

// Every place the data of a QR Code command of the job starts, as its data.
std::vector<std::string> QrData(const std::string& job) {
    std::vector<std::string> data;
    const std::string command = "\x1b" "DN";
    for (std::size_t at = job.find(command); at != std::string::npos;
         at = job.find(command, at + 1)) {
        const std::size_t count = std::stoul(job.substr(at + 3, 4));
        data.push_back(job.substr(at + 8, count));
    }
    return data;
}

TEST(RecordItems, DelimitedQrCodeFromALiteralAndTwoFieldsReadsBackAsThem) {
    TempDir dir;
    dir.Write("layout.ini", std::string(kPrinter) +
                                "[Q1]\nHorizontal=5\nVertical=5\nCELLSIZE=4\n"
                                "TEXT=\"https://track.example/\",F2,\"/\",F1\n");
    dir.Write("data.txt", "A-1,NO\nB-22,SE\nC-333,DK\n,\n");
    const RunResult r =
        RunQuern({"--check", "--output", "job.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The fourth record's value is the literal alone.
    EXPECT_THAT(r.out, ::testing::HasSubstr("symbols: 4 decoded"));
    EXPECT_THAT(r.out, ::testing::HasSubstr("0 with findings"));
    EXPECT_EQ(QrData(ReadFile(dir / "job.prn")),
              (std::vector<std::string>{
                  "https://track.example/NO/A-1", "https://track.example/SE/B-22",
                  "https://track.example/DK/C-333", "https://track.example//"}));

    // An empty value sends no symbol.
    dir.Write("layout.ini", std::string(kPrinter) + "[Q1]\nHorizontal=5\nVertical=5\nTEXT=F2\n");
    dir.Write("data.txt", "a,x\nb,\n");
    const RunResult empty = RunQuern({"--output", "job.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(QrData(ReadFile(dir / "job.prn")), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace quern::test
