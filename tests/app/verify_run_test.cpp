// --check --verify of the real binary: a verification line a symbol of each label in the
// report, a finding a parameter below its limit, the grades in the summary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>

#include "platform/message.h"
#include "support/png_file.h"
#include "support/run.h"

namespace quern::test {
namespace {

// A Code 128 of 3-dot bars that verifies clean (grade A), and one more that starts at the
// label's left edge, a quiet zone short (grade F).
constexpr const char* kCleanSymbol =
    "[Printer]\r\nDevice=NR-Test\r\nWidth=60\r\nHeight=30\r\n"
    "[B1]\r\nHorizontal=5\r\nVertical=5\r\nBARCODE=U\r\nSpace=3\r\nHEIGHT=10\r\nTEXT=1,30\r\n"
    "ValueType=A\r\n";
constexpr const char* kSymbolAtTheEdge =
    "[B2]\r\nHorizontal=0\r\nVertical=18\r\nBARCODE=U\r\nSpace=3\r\nHEIGHT=6\r\nTEXT=1,30\r\n"
    "ValueType=A\r\n";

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
    const Message below("verify-x-below", {{"mm", "0.250"},
                                           {"dots", Message("verify-dots", {{"dots", 2}})},
                                           {"application", "general-distribution"},
                                           {"limit", "0.495"}});
    EXPECT_NE(r.out.find("line 1 [B1] Code 128: " + below.Text() + " (x-dimension)"),
              std::string::npos)
        << r.out;
    const Message verifiedLine("verify-summary", {{"symbols", 2}, {"grades", " (A 2)"}});
    EXPECT_NE(r.out.find(verifiedLine.Text()), std::string::npos) << r.out;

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

// With a preview, each verified symbol's grade is a box in the grade's colour right beside the
// symbol's, on every label, a clean one too; the sheet's summary lists the lowest-graded symbol
// first with the parameters below their limits. Without --verify neither is there.
TEST(VerifyRun, ThePreviewShowsEachSymbolsGradeAndTheSheetTheWorst) {
    struct Case {
        const char* what;
        std::string layout;
        bool verify;
        std::map<std::string, std::uint32_t> colours;  // by section, of the grade drawn beside it
    };
    const Case cases[] = {
        {"clean", kCleanSymbol, true, {{"B1", 0x1A9641}}},
        {"clean, not verified", kCleanSymbol, false, {}},
        {"a quiet zone short",
         std::string(kCleanSymbol) + kSymbolAtTheEdge,
         true,
         {{"B1", 0x1A9641}, {"B2", 0x9E0A0A}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("layout.ini", c.layout);
        dir.Write("data.txt", "(01)04912345678904\n(01)04912345678904\n");
        std::vector<std::string> args = {"--check", "--preview",    "pictures",  "--report",
                                         "r.jsonl", "./layout.ini", "./data.txt"};
        if (c.verify)
            args.insert(args.begin() + 1, "--verify");
        const RunResult r = RunQuern(args, dir.Path());
        ASSERT_EQ(r.status, c.colours.size() > 1 ? 3 : 0) << r.out << r.err;
        std::map<std::string, nlohmann::json> boxes;
        for (const nlohmann::json& j : ReportLines(dir / "r.jsonl")) {
            if (j.contains("type") && j["line"] == 1)
                boxes[j["section"].get<std::string>()] = j["box"];
        }
        ASSERT_EQ(boxes.size(), c.colours.size());
        for (const char* name : {"pictures/label-00001.png", "pictures/label-00002.png"}) {
            SCOPED_TRACE(name);
            const RgbPicture picture = ReadRgbPng(dir / name);
            ASSERT_GT(picture.width, 0);
            if (c.colours.empty()) {
                EXPECT_FALSE(picture.colour);
                EXPECT_EQ(picture.ColouredPixels(), 0);
                continue;
            }
            EXPECT_TRUE(picture.colour);
            for (const auto& [section, colour] : c.colours) {
                SCOPED_TRACE(section);
                const nlohmann::json& box = boxes[section];
                const int x1 = box["x"].get<int>() + box["width"].get<int>();
                const int y0 = box["y"];
                std::int64_t beside = 0, elsewhere = 0;
                for (int y = 0; y < picture.height; ++y) {
                    for (int x = 0; x < picture.width; ++x) {
                        if (picture.At(x, y) != colour)
                            continue;
                        if (x >= x1 && x < x1 + 40 && y >= y0 && y < y0 + 40)
                            ++beside;
                        else
                            ++elsewhere;
                    }
                }
                EXPECT_GT(beside, 200);  // a filled box, the letter cut out of it
                EXPECT_LT(beside, 40 * 40);
                EXPECT_EQ(elsewhere, 0);
            }
        }
        const std::string sheet = ReadFile(dir / "pictures/index.html");
        const std::size_t summary = sheet.find("<section class=\"summary\">");
        const std::size_t labels = sheet.find("<figure");
        const std::size_t verified = sheet.find("<section class=\"verified\">");
        if (!c.verify) {
            EXPECT_EQ(verified, std::string::npos);
            continue;
        }
        ASSERT_LT(summary, verified);
        ASSERT_LT(verified, labels);
        // One entry a symbol, the repeated label counted with the first; the worst first.
        std::vector<std::string> entries;
        for (std::size_t at = sheet.find("<li>", verified); at < labels;
             at = sheet.find("<li>", at + 1))
            entries.push_back(sheet.substr(at, sheet.find("</li>", at) - at));
        ASSERT_EQ(entries.size(), c.colours.size()) << sheet;
        EXPECT_NE(entries.back().find("<a href=\"#label-1\">"), std::string::npos);
        EXPECT_NE(entries.back().find("[B1] Code 128"), std::string::npos) << entries.back();
        EXPECT_EQ(entries.back().find("<code>"), std::string::npos) << "nothing below a limit";
        if (entries.size() == 2) {
            EXPECT_NE(entries[0].find("<a href=\"#label-1\">"), std::string::npos);
            EXPECT_NE(entries[0].find("[B2] Code 128"), std::string::npos) << entries[0];
            EXPECT_NE(entries[0].find("<code>quiet-zone</code> 0.333 X (≥ 10)"), std::string::npos)
                << entries[0];
        }
    }
}

}  // namespace
}  // namespace quern::test
