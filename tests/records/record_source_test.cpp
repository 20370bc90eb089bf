/*
 * Checks the line-range and clock parsers by direct calls with good and bad text, and JSON Lines
 * input through a whole quern run whose output file is searched for the field values.
 */
#include "records/record_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run.h"

namespace quern::test {
namespace {

TEST(ParseLineRanges, ListsAndMistakes) {
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Turns the ranges into pairs, which gtest can compare and print, and keeps a refusal
    // (nullopt) distinct from an empty list.
    const auto parsed = [](const char* text) -> std::optional<Ranges> {
        const auto ranges = ParseLineRanges(text);
        if (!ranges)
            return std::nullopt;
        Ranges out;
        for (const LineRange& r : *ranges)
            out.emplace_back(r.first, r.last);
        return out;
    };
    EXPECT_EQ(parsed("120-180,200,250-"), (Ranges{{120, 180}, {200, 200}, {250, INT64_MAX}}));
    EXPECT_EQ(parsed("1"), (Ranges{{1, 1}}));
    EXPECT_EQ(parsed("3-3"), (Ranges{{3, 3}}));
    // The last entry has twenty digits, more than an int64 can hold, so it must be refused, not
    // wrapped or clamped.
    for (const char* bad :
         {"", "0", "-5", "5-4", "1,,2", "1,", "a", "1-2-3", " 1", "1- 2", "99999999999999999999"}) {
        EXPECT_FALSE(parsed(bad)) << bad;
    }
}

TEST(ParseClock, TimesThatExist) {
    const auto t = ParseClock("2027-02-28T23:59:07");
    ASSERT_TRUE(t);
    // tm_year counts from 1900 and tm_mon from 0, so 2027-02 gives 127 and 1.
    EXPECT_EQ(t->tm_year, 127);
    EXPECT_EQ(t->tm_mon, 1);
    EXPECT_EQ(t->tm_mday, 28);
    EXPECT_EQ(t->tm_sec, 7);
    EXPECT_EQ(t->tm_wday, 0);  // a Sunday
    // 2027 is no leap year, so February 29 must fail though the day is below 31.
    for (const char* bad :
         {"2027-02-29T00:00:00", "2027-01-03 10:00:00", "2027-13-01T00:00:00",
          "2027-01-01T24:00:00", "2027-1-01T00:00:00", "", "x027-01-01T00:00:00"}) {
        EXPECT_FALSE(ParseClock(bad)) << bad;
    }
}

// JSON Lines data is UTF-8; its names and values come in the layout's code page.
TEST(RecordSource, JsonValuesInTheLayoutsCodePage) {
    TempDir dir;
    dir.Write("layout.ini",
              "[Printer]\nDevice=NR-Test\nFormat=Delimited\n"
              "[I1]\nHorizontal=1\nVertical=1\nText=F{\xab\x7e\xa6\x57},\"/\",F{n},\"/\",F{b},"
              "\"/\",F{z},\"/\",F{a.1},\"/\",F{big}\n");
    // Numbers must keep their spelling: -1.50e3 does not become -1500, and 2^64-1 would be rounded
    // by a double. Null prints as nothing, and a.1 counts from zero, giving 8.
    dir.Write(
        "data.jsonl",
        "{\"\xe5\x93\x81\xe5\x90\x8d\":\"\xe5\x8f\xb0\xe5\x8c\x97\xf0\x9f\x98\x80\",\"n\":-1.50e3,"
        "\"b\":false,\"z\":null,\"a\":[7,8],\"big\":18446744073709551615}\n");
    const RunResult r = RunQuern({"-o", "job.prn", "./layout.ini", "./data.jsonl"}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    // A character the code page lacks is "?".
    EXPECT_THAT(ReadFile(dir / "job.prn"),
                ::testing::HasSubstr("\xa5\x78\xa5\x5f?/-1.50e3/false//8/18446744073709551615"));
}

}  // namespace
}  // namespace quern::test
