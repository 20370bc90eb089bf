// The command line as users of other tools expect it: where file names are looked for, data
// on standard input, argument checks and the messages' language.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/messages.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

// Runs the built quern binary as a child process and checks its exit status, standard error and
// job bytes for choices made on the command line; the last test instead calls WantsEnglish
// in-process. The process tests write their layouts and data into a temporary folder of their own,
// then start the program through RunProgram or RunQuern with arguments and, where it matters, a
// working folder or locale variables. Status 1 stands for a run that failed on its files or data,
// status 2 for a command line refused outright. Messages are mostly compared in full, so a change
// of wording has to be made here too.
const std::string kLayout = "[Printer]\r\nDevice=NR-Test\r\n[I1]\r\nText=1,10\r\n";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A copy of the binary in bin/, run from cwd/.
struct Folders {
    TempDir dir;
    // Must stay below dir: members are initialised in declaration order, and this path is built
    // from dir.
    std::string binary = dir / "bin/quern";
    // copy_file does not create parent folders, so bin/ has to exist first. The filesystem calls
    // throw on failure, which ends the test before any run.
    Folders() {
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "cwd");
        fs::copy_file(QUERN_BINARY, binary);
    }
    // The program starts in cwd/ while its own file lies in bin/, so a result shows which of the
    // two folders a bare name came from.
    RunResult Run(const std::vector<std::string>& args) const {
        return RunProgram(binary, args, dir / "cwd");
    }
};

TEST(FileLookup, BareNamesAreFoundInTheProgramsFolderFirstThenTheCurrentFolder) {
    const Folders f;
    f.dir.Write("cwd/item.ini", kLayout);
    f.dir.Write("cwd/items.txt", "from-cwd\r\n");
    f.dir.Write("cwd/BARCODE.TXT", "dflt-cwd\r\n");
    f.dir.Write("cwd/SET.INI", kLayout);
    const std::string job = f.dir / "job.prn";

    RunResult r = f.Run({"-o", job, "item.ini", "items.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFile(job), "from-cwd"));
    r = f.Run({"-o", job});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFile(job), "dflt-cwd"));

    // The program's folder wins when both have the file.
    f.dir.Write("bin/items.txt", "from-bin\r\n");
    r = f.Run({"-o", job, "item.ini", "items.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFile(job), "from-bin"));

    // A missing file names every place looked at.
    r = f.Run({"-o", job, "none.ini", "items.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsMessage(r.err, "Q101", {"=none.ini ", (f.dir / "bin/none.ini") + ", none.ini)"}));
}

// The logo of a layout run from another folder is found beside the layout; one in the
// current folder still wins.
TEST(FileLookup, ImageIsFoundBesideTheLayout) {
    const TempDir dir;
    fs::create_directories(dir / "labels");
    fs::create_directories(dir / "elsewhere");
    fs::copy_file(std::string(QUERN_SOURCE_DIR) + "/examples/logo.bmp", dir / "labels/logo.bmp");
    dir.Write(
        "labels/lay.ini",
        "[Printer]\r\nDevice=NR-Test\r\n[G1]\r\nFileName=\"logo.bmp\"\r\nWIDTH=16\r\nHEIGHT=8\r\n");
    dir.Write("labels/data.txt", "x\r\n");
    // Varies nothing but the current folder; layout and data are given by path. The check inside
    // is an EXPECT because ASSERT macros need a function returning void, and this lambda returns
    // the job.
    const auto run = [&](const std::string& cwd) {
        const RunResult r =
            RunQuern({"-o", "-", dir / "labels/lay.ini", dir / "labels/data.txt"}, dir / cwd);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string beside = run("labels");
    EXPECT_TRUE(Contains(beside, Bytes("<ESC>GB"))) << "the logo is printed";
    // elsewhere/ has no logo.bmp yet, so equal bytes mean the picture beside the layout was used.
    // This has to run before the copy below puts another one there.
    EXPECT_BYTES(beside, run("elsewhere"));
    // Another picture of that name in the current folder is taken as it always was.
    fs::copy_file(std::string(QUERN_SOURCE_DIR) + "/tests/fixtures/images/lines.bmp",
                  dir / "elsewhere/logo.bmp");
    EXPECT_NE(run("elsewhere"), beside);
}

TEST(StandardInput, DataFromAPipeGivesTheSameJobAsFromAFile) {
    const TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    std::string data = "\xEF\xBB\xBF";
    for (int i = 0; i < 5000; ++i)
        data += "rec" + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    data += "last";
    const std::string file = dir.Write("data.txt", data);
    const RunResult fromFile = RunQuern({"-o", "-", layout, file});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const RunResult fromPipe = RunProgram(
        "/bin/sh", {"-c", "cat \"$1\" | \"$2\" -o - \"$3\" -", "sh", file, QUERN_BINARY, layout});
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_BYTES(fromFile.out, fromPipe.out);
    // Errors name standard input as "-".
    const RunResult zero = RunProgram(
        "/bin/sh", {"-c", "printf 'a\\0b\\n' | \"$1\" -o - \"$2\" -", "sh", QUERN_BINARY, layout});
    EXPECT_EQ(zero.status, 1);
    EXPECT_TRUE(IsMessage(zero.err, "Q104", {" - ", " 1 "}));
}

// The layout key turns the strict rule on; without it the record splits at the blank too.
TEST(StrictDelimiter, KeepsBlanksInsideFieldsOnlyWhenTheLayoutAsks) {
    const TempDir dir;
    const std::string data = dir.Write("items.csv", "SKU-0002,Red gadget,7.00\r\n");
    // The %s is a plain marker that the lambda below replaces, not a printf format. It stands
    // before [I1] so that the key lands in [Printer].
    const std::string layout =
        "[Printer]\r\nDevice=NR-Test\r\nFormat=Delimited\r\n%s"
        "[I1]\r\nText=F2\r\n[I2]\r\nText=F3\r\n";
    // Works on a copy, so the marker is still there for the next call, and overwrites lay.ini each
    // time. The key brings its own line break; an empty key therefore leaves no blank line behind.
    const auto job = [&](const std::string& key) {
        std::string text = layout;
        text.replace(text.find("%s"), 2, key);
        const RunResult r = RunQuern({"-o", "-", dir.Write("lay.ini", text), data});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    // Split at the blank too, the record has four fields, SKU-0002, Red, gadget and 7.00, so F2 is
    // Red and F3 is gadget.
    const std::string blanksSplit = job("");
    EXPECT_TRUE(Contains(blanksSplit, Bytes("<ESC>MRed<ESC>")));
    EXPECT_TRUE(Contains(blanksSplit, Bytes("<ESC>Mgadget<ESC>")));
    EXPECT_BYTES(blanksSplit, job("StrictDelimiter=0\r\n"));
    // Now the comma alone separates: three fields, with F2 = Red gadget and F3 = 7.00.
    const std::string strict = job("StrictDelimiter=1\r\n");
    EXPECT_TRUE(Contains(strict, Bytes("<ESC>MRed gadget<ESC>")));
    EXPECT_TRUE(Contains(strict, Bytes("<ESC>M7.00<ESC>")));
}

// Each mistake is refused with status 2 before a file is read: no layout or data is there.
TEST(ArgumentChecks, MistakesAreUsageErrorsBeforeAnyFileIsRead) {
    struct Case {
        std::vector<std::string> args;
        std::string code;
        std::string part;
    };
    const Case cases[] = {
        {{"-o", "x.prn", "a.ini", "b.txt", "c"}, "Q007", "'c'"},
        {{"-o", "x.prn", "--dpi", "99", "a.ini"}, "Q001", "'99'"},
        {{"-o", "x.prn", "--dpi", "1201", "a.ini"}, "Q001", "'1201'"},
        {{"-o", "x.prn", "--codepage", "NO-SUCH-CODE", "a.ini"}, "Q006", "'NO-SUCH-CODE'"},
        {{"-P", "", "a.ini"}, "Q009", ""},
        {{"-P", "lab", "-o", "x.prn", "a.ini"}, "Q010", ""},
        {{"--listen", "0", "--preview", "out", "--dump"}, "Q016", ""},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RunResult r = RunQuern(c.args, dir.Path());
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(IsMessage(r.err, c.code, {c.part}));
        // The second line says where to look.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    // The limits themselves are fine.
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "x\r\n");
    for (const char* dpi : {"100", "1200"})
        EXPECT_EQ(RunQuern({"-o", "-", "-d", dpi, "--codepage", "utf-8", layout, data}).status, 0);
}

TEST(Messages, EnglishUnderAnEnglishLocaleOnly) {
    const TempDir dir;
    struct Case {
        std::vector<std::string> env;
        bool english;
    };
    const Case cases[] = {
        {{}, false},
        {{"LANG=C"}, false},
        {{"LANG=zh_TW.UTF-8"}, false},
        {{"LANG=en_US.UTF-8"}, true},  // not installed on the test machine: no matter
        {{"LANG=de_DE.UTF-8", "LC_MESSAGES=en_GB"}, true},
        {{"LANG=en_US.UTF-8", "LC_ALL=C"}, false},
        {{"LANG=en_US.UTF-8", "LANGUAGE=zh_TW:en"}, false},
        {{"LANG=zh_TW.UTF-8", "LANGUAGE=fr:en"}, true},
        {{"LANG=C", "LANGUAGE=en"}, false},  // as gettext: LANGUAGE does not count under C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        const RunResult missing = RunQuern({"-o", "-", dir / "none.ini"}, "", c.env);
        EXPECT_EQ(missing.status, 1);
        EXPECT_TRUE(IsMessage(missing.err, "Q101", {"IniName=none.ini (", dir / "none.ini"}));
        EXPECT_EQ(HasCjk(missing.err), !c.english) << missing.err;
        const RunResult usage = RunQuern({"--bogus"}, "", c.env);
        EXPECT_TRUE(IsMessage(usage.err, "Q005", {"'--bogus'"}));
        EXPECT_EQ(HasCjk(usage.err), !c.english) << usage.err;
        // The help in the same language, its option names and the braces of its own kept.
        const RunResult help = RunQuern({"--help"}, "", c.env);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(HasCjk(help.out), !c.english);
        for (const char* kept : {"--list-printers", "{now:FORMAT}", "F{NAME}", "[LAYOUT [DATA]]"})
            EXPECT_NE(help.out.find(kept), std::string::npos) << kept << " in " << help.out;
    }
}

TEST(Messages, LanguageFollowsTheLocaleVariablesInTheirOrder) {
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        bool english;
    };
    // A null is an unset variable and "" one that is set but empty; both leave the choice to the
    // next variable. In the second row three empty values are passed over and LANG=en_US.UTF-8
    // gives English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, false},
        {"", "", "", "en_US.UTF-8", true},
        {nullptr, "POSIX", nullptr, "en_US", false},
        {nullptr, "C.UTF-8", nullptr, "en_US", false},
        {"en", nullptr, nullptr, "", false},  // no locale set at all
        {"de:zh_TW:en", nullptr, nullptr, "en_US", false},
        {"de", nullptr, nullptr, "en_US", false},  // as gettext: LANGUAGE alone decides
        {nullptr, "english", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
                     << (c.lang ? c.lang : "-"));
        EXPECT_EQ(WantsEnglish(c.language, c.lcAll, c.lcMessages, c.lang), c.english);
    }
}

}  // namespace
}  // namespace quern::test
