// End-to-end: the real quern binary on fixture folders under tests/fixtures/e2e/. Each folder
// holds layout.ini and data.txt, and the job it must give: expected.txt (readable bytes,
// <ESC> and friends; line breaks in the file are ignored, real ones are written <CR><LF>) or
// expected.prn (raw bytes). A folder may hold `args` (extra arguments, one a line; default
// none, so --dpi 203 applies) and, for a job that must fail, expected-error.txt (the message,
// without "quern: ", with its code). The binary runs in a copy of the folder, so that files the
// layout names are found there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/bytes.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(QUERN_FIXTURES) / "e2e")) {
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string WithoutLineBreaks(std::string text) {
    std::erase(text, '\n');
    std::erase(text, '\r');
    return text;
}

std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class EndToEnd : public testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, JobMatchesExpectedBytes) {
    const fs::path source = fs::path(QUERN_FIXTURES) / "e2e" / GetParam();
    TempDir work;
    fs::copy(source, work.Path(), fs::copy_options::recursive);

    std::vector<std::string> args = {"--output", work / "job.prn"};
    if (fs::exists(source / "args")) {
        std::ifstream in(source / "args");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty())
                args.push_back(line);
        }
    }
    args.push_back("./layout.ini");
    args.push_back("./data.txt");
    const RunResult r = RunQuern(args, work.Path());

    if (fs::exists(source / "expected-error.txt")) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(TrimEnd(r.err), "quern: " + TrimEnd(ReadFile(source / "expected-error.txt")));
        EXPECT_FALSE(fs::exists(work / "job.prn")) << "a failed job leaves no output file";
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // The one line said on success names where the job went.
    EXPECT_EQ(r.err.find('\n') + 1, r.err.size()) << r.err;
    EXPECT_NE(r.err.find("-> " + (work / "job.prn") + "\n"), std::string::npos) << r.err;
    const std::string got = ReadFile(work / "job.prn");
    const std::string want = fs::exists(source / "expected.prn")
                                 ? ReadFile(source / "expected.prn")
                                 : Bytes(WithoutLineBreaks(ReadFile(source / "expected.txt")));
    EXPECT_BYTES(want, got);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEnd, testing::ValuesIn(FixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
}  // namespace quern::test
