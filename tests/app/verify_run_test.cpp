// --check --verify of the real binary: a verification line a symbol of each label in the
// report, a finding a parameter below its limit, the grades in the summary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>

#include "support/run.h"

namespace quern::test {
namespace {

// A Code 128 of 2-dot bars printed picket fence: one dead head dot splits its bars. With
// --verify-spec general-distribution its X (0.25 mm) and bar height (10 mm) are too small for
// GS1-128, which it is.
constexpr const char* kLayout =
    "[Printer]\r\nDevice=NR-Test\r\nWidth=60\r\nHeight=30\r\n"
    "[B1]\r\nHorizontal=5\r\nVertical=5\r\nBARCODE=U\r\nSpace=2\r\nHEIGHT=10\r\nTEXT=1,30\r\n"
    "ValueType=A\r\n";

std::vector<nlohmann::json> ReportLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(VerifyRun, EachSymbolOfEachLabelHasItsRecordAndItsFindings) {
    TempDir dir;
    dir.Write("layout.ini", kLayout);
    dir.Write("data.txt", "(01)04912345678904\n(01)04912345678904\n");
    const RunResult r = RunQuern({"--check", "--verify-spec", "general-distribution", "--report",
                                  "r.jsonl", "./layout.ini", "./data.txt"},
                                 dir.Path());
    EXPECT_EQ(r.status, 3) << r.err;  // findings, as the check's own
    EXPECT_NE(r.out.find("line 1 [B1] Code 128: the X-dimension 0.250 mm (2 dots) is below the "
                         "general-distribution minimum of 0.495 mm (x-dimension)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("verified: 2 symbols (A 2)"), std::string::npos) << r.out;

    std::vector<nlohmann::json> verified;
    std::set<std::string> codes;
    for (const nlohmann::json& j : ReportLines(dir / "r.jsonl")) {
        if (j.contains("type") && j["type"] == "verification")
            verified.push_back(j);
        else if (j.contains("code"))
            codes.insert(j["code"].get<std::string>());
    }
    EXPECT_EQ(codes, (std::set<std::string>{"x-dimension", "bar-height", "dead-dot"}));
    ASSERT_EQ(verified.size(), 2u);
    EXPECT_EQ(verified[0]["line"], 1);
    EXPECT_EQ(verified[1]["line"], 2);
    EXPECT_EQ(verified[0]["section"], "B1");
    EXPECT_EQ(verified[0]["symbology"], "Code 128");
    EXPECT_EQ(verified[0]["grade"], "A");
    // The repeated label is verified once: its record is the first one's.
    EXPECT_EQ(verified[0]["parameters"], verified[1]["parameters"]);
    std::map<std::string, nlohmann::json> parameters;
    for (const nlohmann::json& p : verified[0]["parameters"]) {
        for (const char* key : {"name", "value", "unit", "limit", "grade"})
            EXPECT_TRUE(p.contains(key)) << p.dump();
        parameters[p["name"].get<std::string>()] = p;
    }
    EXPECT_EQ(parameters["x-dimension"]["value"], 0.25);
    EXPECT_EQ(parameters["x-dimension"]["limit"], "0.495-1.016");
    EXPECT_EQ(parameters["print-direction"]["value"], "picket fence");
    EXPECT_EQ(parameters["symbol-contrast"]["value"], "not measured");
    EXPECT_TRUE(parameters["symbol-contrast"]["grade"].is_null());
    const nlohmann::json summary = ReportLines(dir / "r.jsonl").back()["summary"];
    EXPECT_EQ(summary["verified"], nlohmann::json({{"A", 2}}));
}

TEST(VerifyRun, WithoutVerifyNothingOfItIsReported) {
    TempDir dir;
    dir.Write("layout.ini", kLayout);
    dir.Write("data.txt", "(01)04912345678904\n");
    const RunResult r =
        RunQuern({"--check", "--report", "r.jsonl", "./layout.ini", "./data.txt"}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("verified"), std::string::npos) << r.out;
    EXPECT_EQ(ReportLines(dir / "r.jsonl").size(), 1u);  // the summary alone
}

}  // namespace
}  // namespace quern::test
