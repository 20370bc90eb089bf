// The command line of the real binary: names, defaults, options, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/bytes.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

const std::string kLayout = "[Printer]\r\nDevice=NR-Test\r\n[I1]\r\nText=1,10\r\n";

// A copy of the binary in a folder of its own, with a layout and data file beside it.
struct ProgramFolder {
    TempDir dir;
    std::string binary;
    ProgramFolder() {
        fs::create_directories(dir / "bin");
        binary = dir / "bin/quern";
        fs::copy_file(QUERN_BINARY, binary);
        dir.Write("bin/SET.INI", kLayout);
        dir.Write("bin/BARCODE.TXT", "from-bin\r\n");
        dir.Write("bin/lay.ini", kLayout);
        dir.Write("cwd/SET.INI", kLayout);
        dir.Write("cwd/BARCODE.TXT", "from-cwd\r\n");
        dir.Write("cwd/lay.ini", "[Printer]\r\nDevice=NR-Test\r\n");
    }
    RunResult Run(const std::vector<std::string>& args) const {
        // RunQuern runs the build's binary; the copy runs through a shell instead.
        std::string script = "cd '" + (dir / "cwd") + "' && exec '" + binary + "'";
        for (const auto& a : args)
            script += " '" + a + "'";
        return RunShell(script);
    }
    static RunResult RunShell(const std::string& script) {
        TempDir io;
        const std::string cmd = script + " >'" + (io / "out") + "' 2>'" + (io / "err") + "'";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(io / "out"),
                ReadFile(io / "err")};
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CommandLine, NamesWithoutASlashComeFromTheProgramsFolder) {
    const ProgramFolder p;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* record;  // the record that must be printed
    };
    const Case cases[] = {
        {"no arguments", {}, "from-bin"},
        {"blank arguments count as missing", {"  ", "\t"}, "from-bin"},
        {"a name with a slash is relative to the current folder",
         {"./SET.INI", "./BARCODE.TXT"},
         "from-cwd"},
        {"lay.ini is taken from the program folder", {"lay.ini"}, "from-bin"},
        {"options after the names", {"SET.INI", "BARCODE.TXT", "--dpi", "203"}, "from-bin"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--output", p.dir / "job.prn"});
        const RunResult r = p.Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(ReadFile(p.dir / "job.prn"), c.record));
    }
}

TEST(CommandLine, MessagesAndExitStatuses) {
    TempDir dir;
    dir.Write("lay.ini", kLayout);
    dir.Write("data.txt", "x\r\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* err;  // start of standard error
    };
    const Case cases[] = {
        {"missing layout",
         {"--output", dir / "o", dir / "none.ini", dir / "data.txt"},
         1,
         "quern: 找不到Ini檔 IniName=none.ini\n"},
        {"missing data",
         {"--output", dir / "o", dir / "lay.ini", dir / "none.txt"},
         1,
         "quern: 找不到文字檔 FileName=none.txt\n"},
        {"unknown option", {"--bogus"}, 2, "quern: unknown option '--bogus'"},
        {"option without its value", {"--output"}, 2, "quern: option '--output' needs a value"},
        {"bad resolution", {"--dpi", "x"}, 2, "quern: invalid --dpi value 'x'"},
        {"help", {"--help"}, 0, ""},
        {"version", {"--version"}, 0, ""},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const RunResult r = RunQuern(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err);
    }
    EXPECT_TRUE(Contains(RunQuern({"--help"}).out, "--list-printers"));
    EXPECT_TRUE(Contains(RunQuern({"--version"}).out, "quern "));
}

TEST(CommandLine, OutputToStandardOutputAndToAFile) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    const RunResult toStdout = RunQuern({"--output", "-", layout, data});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    const RunResult toFile = RunQuern({"-o", dir / "job.prn", "-q", layout, data});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_BYTES(toStdout.out, ReadFile(dir / "job.prn"));
    EXPECT_TRUE(Contains(toStdout.out, Bytes("<ESC>Mabc<ESC><NUL>0<ESC>Q1<ESC>Z")));
}

TEST(CommandLine, FailedRunLeavesTheOutputFileAsItWas) {
    TempDir dir;
    const std::string layout =
        dir.Write("lay.ini",
                  "[Printer]\r\nDevice=NR\r\nFormat=CSV\r\n[I1]\r\nText=F1\r\n[I2]\r\nText=F0\r\n");
    const std::string data = dir.Write("data.txt", "a,b\r\n");
    dir.Write("job.prn", "old");
    const RunResult r = RunQuern({"--output", dir / "job.prn", layout, data});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quern: List index out of bounds (-1) (資料檔第 1 行, 區段 [I2])\n");
    EXPECT_EQ(ReadFile(dir / "job.prn"), "old");
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";

    const RunResult fresh = RunQuern({"--output", dir / "new.prn", layout, data});
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(fs::exists(dir / "new.prn"));
}

TEST(CommandLine, LongNamesAreNotCut) {
    TempDir dir;
    std::string folder = dir.Path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(120, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const std::string layout = folder + "/" + std::string(100, 'L') + ".ini";
    const std::string data = folder + "/" + std::string(100, 'D') + ".txt";
    dir.Write(layout.substr(dir.Path().size() + 1), kLayout);
    dir.Write(data.substr(dir.Path().size() + 1), "long\r\n");
    ASSERT_GT(layout.size(), 255u);
    const RunResult r = RunQuern({"--output", folder + "/job.prn", layout, data});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFile(folder + "/job.prn"), "long"));
}

TEST(CommandLine, DataWithAZeroByteStopsTheJob) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", std::string("a\r\nb\0c\r\n", 8));
    const RunResult r = RunQuern({"--output", dir / "job.prn", layout, data});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quern: 資料檔 " + data + " 第 2 行含有 0x00 位元組\n");
    EXPECT_FALSE(fs::exists(dir / "job.prn"));
}

}  // namespace
}  // namespace quern::test

namespace quern::test {
namespace {

// Progress shows on a terminal only, for jobs of more than a few hundred records.
TEST(CommandLine, ProgressOnATerminalOnly) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) here";
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    std::string records;
    for (int i = 0; i < 1000; ++i)
        records += "r\r\n";
    const std::string big = dir.Write("big.txt", records);
    const std::string small = dir.Write("small.txt", "r\r\n");
    struct Case {
        const char* what;
        std::string args;
        bool onTerminal;
        bool shown;
    };
    const Case cases[] = {
        {"terminal, long job", "'" + layout + "' '" + big + "'", true, true},
        {"terminal, quiet", "-q '" + layout + "' '" + big + "'", true, false},
        {"terminal, short job", "'" + layout + "' '" + small + "'", true, false},
        {"standard error is a file", "'" + layout + "' '" + big + "'", false, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const std::string run =
            std::string("'") + QUERN_BINARY + "' --output '" + (dir / "job.prn") + "' " + c.args;
        const std::string log = dir / "log";
        const std::string cmd = c.onTerminal
                                    ? "script -qec \"" + run + "\" /dev/null >'" + log + "' 2>&1"
                                    : run + " 2>'" + log + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string shown = ReadFile(log);
        EXPECT_EQ(shown.find("1000/1000 labels") != std::string::npos, c.shown) << shown;
    }
}

}  // namespace
}  // namespace quern::test
