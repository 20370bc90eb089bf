// The command line of the real binary: names, defaults, options, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "support/bytes.h"
#include "support/messages.h"
#include "support/pixels.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

// Starts the built quern binary as a separate process on real files and checks what a user would
// see: exit status, standard output, standard error and the files left in the folder. A typical
// test fills a TempDir with kLayout and a data file, runs the binary through RunQuern, then
// compares messages and file contents. Where a redirection, pipe, signal or resource limit is
// needed, the test builds a shell script that leaves the status and error text in files for
// reading afterwards. Tables of cases share one folder per test, so their loops either rewrite the
// inputs or check that a refused run changed nothing.
const std::string kLayout = "[Printer]\r\nDevice=NR-Test\r\n[I1]\r\nText=1,10\r\n";

// A copy of the binary in a folder of its own, with a layout and data file beside it.
struct ProgramFolder {
    TempDir dir;
    std::string binary;
    // Puts the same three names in bin and cwd with different contents, so the record that gets
    // printed tells which folder a name was looked up in.
    ProgramFolder() {
        fs::create_directories(dir / "bin");
        binary = dir / "bin/quern";
        fs::copy_file(QUERN_BINARY, binary);
        dir.Write("bin/SET.INI", kLayout);
        dir.Write("bin/BARCODE.TXT", "from-bin\r\n");
        dir.Write("bin/lay.ini", kLayout);
        dir.Write("cwd/SET.INI", kLayout);
        dir.Write("cwd/BARCODE.TXT", "from-cwd\r\n");
        // Has no [I1] section, unlike bin/lay.ini, so a job built from this copy would have no
        // field to print the record in.
        dir.Write("cwd/lay.ini", "[Printer]\r\nDevice=NR-Test\r\n");
    }
    // Runs the copy with cwd as the current folder, while the binary itself lies in bin. Arguments
    // must not hold a single quote, since that would end the quoting added here.
    RunResult Run(const std::vector<std::string>& args) const {
        // RunQuern runs the build's binary; the copy runs through a shell instead.
        std::string script = "cd '" + (dir / "cwd") + "' && exec '" + binary + "'";
        // The quotes keep blank arguments such as "  " and a tab as arguments of their own;
        // unquoted, the shell would drop them.
        for (const auto& a : args)
            script += " '" + a + "'";
        return RunShell(script);
    }
    // Captures both streams through files in a second TempDir, so the capture files don't show up
    // among the files of the test. They are read while the result is built, before io goes out of
    // scope.
    static RunResult RunShell(const std::string& script) {
        TempDir io;
        // The redirections bind to the last command of the script, which for Run is the exec of
        // the binary.
        const std::string cmd = script + " >'" + (io / "out") + "' 2>'" + (io / "err") + "'";
        const int status = std::system(cmd.c_str());
        // Exit statuses run from 0 to 255, so -1 marks a run that ended by a signal and can't be
        // mistaken for an exit.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(io / "out"),
                ReadFile(io / "err")};
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Lists the names directly inside the folder, subfolders and dot files included, without going
// deeper. A set makes the comparison independent of directory order, and comparing whole sets also
// catches a stray file nobody thought to name. The iterator throws if the folder doesn't exist, so
// callers must know that it does.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(CommandLine, NamesWithoutASlashComeFromTheProgramsFolder) {
    const ProgramFolder p;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* record;  // the record that must be printed
    };
    // Where the data name is left out, as in the lay.ini row, "from-bin" can come from
    // bin/BARCODE.TXT alone, so these rows check the default name as well as its folder.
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
        // The output is given by its full path, so the lookup rule under test can't affect where
        // the job lands.
        args.insert(args.begin(), {"--output", p.dir / "job.prn"});
        const RunResult r = p.Run(args);
        // Stops the test at the first failed run: job.prn is shared by the rows, and after a
        // failure the job of an earlier row could still be there and satisfy the next check.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(ReadFile(p.dir / "job.prn"), c.record));
    }
}

// Status 1 stands for a run that failed on its files, 2 for a command line that can't be
// understood, 0 for help and version.
TEST(CommandLine, MessagesAndExitStatuses) {
    TempDir dir;
    dir.Write("lay.ini", kLayout);
    dir.Write("data.txt", "x\r\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string code;  // of the message; none: standard error is empty
        // Pieces of text the message must hold. For a missing file these are both the short name
        // and the full path that was tried.
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"missing layout",
         {"--output", dir / "o", dir / "none.ini", dir / "data.txt"},
         1,
         "Q101",
         {"IniName=none.ini (", dir / "none.ini"}},
        {"missing data",
         {"--output", dir / "o", dir / "lay.ini", dir / "none.txt"},
         1,
         "Q102",
         {"FileName=none.txt (", dir / "none.txt"}},
        {"unknown option", {"--bogus"}, 2, "Q005", {"'--bogus'"}},
        {"option without its value", {"--output"}, 2, "Q004", {"'--output'"}},
        {"bad resolution", {"--dpi", "x"}, 2, "Q001", {"'x'"}},
        {"help", {"--help"}, 0, "", {}},
        {"version", {"--version"}, 0, "", {}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const RunResult r = RunQuern(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.code.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_TRUE(IsMessage(r.err, c.code, c.parts));
    }
    // The rows above require standard error to be empty for these two options, so the text has to
    // arrive on standard output.
    EXPECT_TRUE(Contains(RunQuern({"--help"}).out, "--list-printers"));
    EXPECT_TRUE(Contains(RunQuern({"--version"}).out, "quern "));
}

// Sends one job to standard output and to a file and expects the same bytes, while the line about
// the result goes to standard error in both cases.
TEST(CommandLine, OutputToStandardOutputAndToAFile) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    const RunResult toStdout = RunQuern({"--output", "-", layout, data});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_FALSE(IsSuccessLine(toStdout.err, 1, "-")) << "standard output is said by name";
    // rfind with start position 0 can match nowhere but at the very beginning, so this is a
    // "starts with" test. The 1 is the number of labels.
    EXPECT_EQ(toStdout.err.rfind("quern: 1 ", 0), 0u) << toStdout.err;
    // One line on standard error says where the job went, unless -q.
    const RunResult quiet = RunQuern({"-o", dir / "job.prn", "-q", layout, data});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const RunResult toFile = RunQuern({"-o", dir / "job.prn", layout, data});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(IsSuccessLine(toFile.err, 1, dir / "job.prn"));
    // LANG is set for this run to get fixed English wording, which allows the whole line to be
    // compared instead of pieces of it.
    const RunResult english =
        RunQuern({"-o", dir / "job.prn", layout, data}, "", {"LANG=en_US.UTF-8"});
    EXPECT_EQ(english.err, "quern: 1 label -> " + (dir / "job.prn") + "\n");
    // Compares against the last of three runs that wrote job.prn, so neither -q nor the language
    // may change the job itself.
    EXPECT_BYTES(toStdout.out, ReadFile(dir / "job.prn"));
    EXPECT_TRUE(Contains(toStdout.out, Bytes("<ESC>Mabc<ESC><NUL>0<ESC>Q1<ESC>Z")));
}

TEST(CommandLine, FailedRunLeavesTheOutputFileAsItWas) {
    TempDir dir;
    // With CSV data "a,b", F1 is the first field and can be printed, but F0 lies before it: 0 - 1
    // = -1, the index the message reports. The failure thus comes in the second section, after a
    // good one.
    const std::string layout =
        dir.Write("lay.ini",
                  "[Printer]\r\nDevice=NR\r\nFormat=CSV\r\n[I1]\r\nText=F1\r\n[I2]\r\nText=F0\r\n");
    const std::string data = dir.Write("data.txt", "a,b\r\n");
    dir.Write("job.prn", "old");
    const RunResult r = RunQuern({"--output", dir / "job.prn", layout, data});
    EXPECT_EQ(r.status, 1);
    // The text fixed for it, then the record and the section.
    EXPECT_TRUE(IsMessage(r.err, "Q107", {"Q107: List index out of bounds (-1) (", "I2"}));
    EXPECT_TRUE(HoldsPiece(r.err, "record-section")) << r.err;
    EXPECT_EQ(ReadFile(dir / "job.prn"), "old");
    // Three regular files are expected: lay.ini, data.txt and the old job.prn. A fourth would be a
    // leftover of the failed run.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";

    // The same failure with no earlier output: there is nothing to preserve, so no file may appear
    // under the output name.
    const RunResult fresh = RunQuern({"--output", dir / "new.prn", layout, data});
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(fs::exists(dir / "new.prn"));
}

TEST(CommandLine, LongNamesAreNotCut) {
    TempDir dir;
    // Each folder adds 1 + 120 = 121 characters, 363 for the three, and the layout name adds
    // another 1 + 104. The path is thus at least 468 characters longer than the temporary
    // folder's, while each single name stays below the usual limit of 255.
    std::string folder = dir.Path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(120, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const std::string layout = folder + "/" + std::string(100, 'L') + ".ini";
    const std::string data = folder + "/" + std::string(100, 'D') + ".txt";
    // Write takes a name relative to the folder, so the folder's path and the slash after it are
    // cut off: size() + 1 characters.
    dir.Write(layout.substr(dir.Path().size() + 1), kLayout);
    dir.Write(data.substr(dir.Path().size() + 1), "long\r\n");
    // Guards the test itself: with a shorter path it would pass without proving anything about
    // long names.
    ASSERT_GT(layout.size(), 255u);
    const RunResult r = RunQuern({"--output", folder + "/job.prn", layout, data});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFile(folder + "/job.prn"), "long"));
}

// Nothing is written, and every input stays as it was, when the output is one of the inputs
// by whatever name.
TEST(CommandLine, OutputOverAnInputIsRefused) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    // A hard link is a second name for the same file with nothing in its path to show it, so
    // comparing path strings, even resolved ones, wouldn't find the match.
    ASSERT_EQ(::link(data.c_str(), (dir / "hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink(layout.c_str(), (dir / "soft.ini").c_str()), 0);
    // output is what goes to -o; input is the name the message must give for the file that would
    // be lost, which is the one from the command line and not the alias.
    struct Case {
        const char* what;
        std::string output;
        std::string input;
    };
    // The last row leaves the folder and comes back, as in /tmp/x/../x/data.txt, so the text
    // differs although the file is the same.
    const Case cases[] = {
        {"the layout", layout, layout},
        {"the data file", data, data},
        {"another name of the data file", dir / "hard.txt", data},
        {"a link to the layout", dir / "soft.ini", layout},
        {"the data file through its folder",
         dir / "../" + fs::path(dir.Path()).filename().string() + "/data.txt", data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunQuern({"-o", c.output, layout, data});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(IsMessage(r.err, "Q211", {"\"" + c.output + "\"", "\"" + c.input + "\""}));
        // Both inputs are checked after each row, since a damaged file would also spoil the rows
        // that follow.
        EXPECT_EQ(ReadFile(layout), kLayout);
        EXPECT_EQ(ReadFile(data), "abc\r\n");
    }
    // Counterpart to the rows: the same inputs with an unrelated output succeed, so the refusals
    // were caused by the output name.
    EXPECT_EQ(RunQuern({"-o", dir / "job.prn", layout, data}).status, 0);
}

// The same for a picture or a 2D data file the layout reads while the job is built.
TEST(CommandLine, OutputOverAPictureOrDataFileIsRefused) {
    TempDir dir;
    const std::string picture = dir.Write("pic.bmp", ReadFile(ImageFixture("lines.bmp")));
    const std::string symbol = dir.Write("qr.txt", "QR DATA");
    const std::string data = dir.Write("data.txt", "abc\r\n");
    // section and keys make up the extra layout section; input is the file it reads, used here as
    // the output too.
    struct Case {
        const char* what;
        std::string section;
        std::string keys;
        std::string input;
    };
    // The picture's path stands in FileName itself. The 2D sections have FileName=1 and give the
    // path in TEXT.
    const Case cases[] = {
        {"a picture", "G1", "FileName=\"" + picture + "\"\r\n", picture},
        {"a QR Code data file", "Q1", "FileName=1\r\nTEXT=\"" + symbol + "\"\r\n", symbol},
        {"a PDF417 data file", "P1", "FileName=1\r\nTEXT=\"" + symbol + "\"\r\n", symbol},
        {"a Data Matrix data file", "M1", "FileName=1\r\nTEXT=\"" + symbol + "\"\r\n", symbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // kLayout ends with a line end, so the added text opens a section of its own. Rewriting
        // lay.ini for each case means one extra section at a time, and the section named in the
        // message is then unambiguous.
        const std::string layout =
            dir.Write("lay.ini", kLayout + "[" + c.section + "]\r\n" + c.keys);
        // Taken before the run, because the run under test is the one that could overwrite the
        // file.
        const std::string before = ReadFile(c.input);
        const RunResult r = RunQuern({"-o", c.input, layout, data});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(IsMessage(r.err, "Q211", {"\"" + c.input + "\"", "[" + c.section + "]"}));
        EXPECT_EQ(ReadFile(c.input), before);
        // The same layout must print when the output is another file; otherwise a section that is
        // simply wrong could pass for a refusal.
        const RunResult ok = RunQuern({"-o", dir / "job.prn", layout, data});
        EXPECT_EQ(ok.status, 0) << ok.err;
    }
}

TEST(CommandLine, ReplacedOutputKeepsItsMode) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    const std::string job = dir.Write("job.prn", "old");
    // Keeps the low 12 bits, the permissions with set-uid, set-gid and sticky, and drops the file
    // type that st_mode also carries. If stat fails, the expectation is recorded and the zeroed
    // struct gives 0.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    // 0444 matters most here: it denies even the owner opening the file for writing, root aside,
    // yet the output must still be replaced and stay read-only.
    for (const mode_t mode : {0600, 0640, 0444}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(job.c_str(), mode), 0);
        const RunResult r = RunQuern({"-o", job, layout, data});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(modeOf(job), mode);
        EXPECT_TRUE(Contains(ReadFile(job), "abc"));
    }
    // umask can't be read without setting it, so it is set to 0 and put back by the next call. The
    // child process inherits the restored value.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(RunQuern({"-o", dir / "new.prn", layout, data}).status, 0);
    // A new output gets the mode of an ordinarily created file: with a mask of 022, 0666 & ~022 =
    // 0644. A private temporary file renamed into place with mode 0600 would fail this.
    EXPECT_EQ(modeOf(dir / "new.prn"), 0666 & ~mask);
}

// A link as the output: the job replaces the file the link leads to, and the link stays.
TEST(CommandLine, OutputThroughALinkWritesItsTarget) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    fs::create_directories(dir / "jobs");
    // The job as sent to standard output, where no link is involved, is the reference for the
    // bytes each target must hold.
    const RunResult plain = RunQuern({"-o", "-", layout, data});
    ASSERT_EQ(plain.status, 0) << plain.err;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
        std::string output;
        std::string target;
    };
    // A relative link is resolved from the folder that holds the link. In the chain,
    // jobs/second.prn holds "real.prn", which means jobs/real.prn; resolving it from the starting
    // folder would give the wrong file.
    const Case cases[] = {
        {"a relative link into another folder",
         {{"out.prn", "jobs/real.prn"}},
         "out.prn",
         "jobs/real.prn"},
        {"a chain of two links",
         {{"first.prn", "jobs/second.prn"}, {"jobs/second.prn", "real.prn"}},
         "first.prn",
         "jobs/real.prn"},
        {"an absolute link", {{"abs.prn", dir / "jobs/real.prn"}}, "abs.prn", "jobs/real.prn"},
        {"a link to a file not there yet",
         {{"fresh.prn", "jobs/fresh.prn"}},
         "fresh.prn",
         "jobs/fresh.prn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so that a job written by an earlier case can't satisfy the
        // comparison below.
        dir.Write("jobs/real.prn", "old");
        for (const auto& [name, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0);
        const RunResult r = RunQuern({"-o", dir / c.output, layout, data});
        ASSERT_EQ(r.status, 0) << r.err;
        // Renaming a finished job onto the link's own name would put a plain file there. Checking
        // type and stored text shows that the links were followed and not replaced.
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
            EXPECT_EQ(fs::read_symlink(dir / name).string(), to);
        }
        EXPECT_BYTES(plain.out, ReadFile(dir / c.target));
        // fs::remove deletes the link and not the file it leads to, leaving the folder free for
        // the next case.
        for (const auto& [name, to] : c.links)
            fs::remove(dir / name);
    }
    // A loop of links names no file to write.
    ASSERT_EQ(::symlink("loop-b", (dir / "loop-a").c_str()), 0);
    // loop-a leads to loop-b and back again, so following the links never reaches a file. The run
    // must give up with an error and leave the link alone.
    ASSERT_EQ(::symlink("loop-a", (dir / "loop-b").c_str()), 0);
    const RunResult loop = RunQuern({"-o", dir / "loop-a", layout, data});
    EXPECT_EQ(loop.status, 1);
    EXPECT_TRUE(Contains(loop.err, dir / "loop-a")) << loop.err;
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

// A preview removes its earlier pictures and sheet from its folder first: an input that is
// one of them, by any name, is refused and stays.
TEST(CommandLine, PreviewOverItsOwnInputIsRefused) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    // The order of the setup matters: the job is needed for the preview, the preview creates pv
    // with its own file names, and then the copies and links can be made from those.
    ASSERT_EQ(RunQuern({"-o", dir / "job.prn", layout, data}).status, 0);
    ASSERT_EQ(RunQuern({"--preview-job", dir / "job.prn", dir / "pv"}).status, 0);
    // An earlier preview's files standing in for a job file and a data file.
    fs::copy_file(dir / "job.prn", dir / "pv/label-00001.png",
                  fs::copy_options::overwrite_existing);
    // Now index.html and label-00001.png have names a preview would clear away but contents that
    // serve as valid input, so a refusal can't be blamed on unreadable data.
    fs::copy_file(data, dir / "pv/index.html", fs::copy_options::overwrite_existing);
    ASSERT_EQ(::symlink((dir / "pv/label-00001.png").c_str(), (dir / "link.prn").c_str()), 0);
    ASSERT_EQ(::link((dir / "pv/index.html").c_str(), (dir / "hard.txt").c_str()), 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {"a picture as the job file",
         {"--preview-job", dir / "pv/label-00001.png", dir / "pv"},
         dir / "pv/label-00001.png"},
        {"a link to a picture", {"--preview-job", dir / "link.prn", dir / "pv"}, dir / "link.prn"},
        {"the sheet as the data file",
         {"--preview", dir / "pv", layout, dir / "pv/index.html"},
         dir / "pv/index.html"},
        {"another name of the sheet",
         {"--preview", dir / "pv", layout, dir / "hard.txt"},
         dir / "hard.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunQuern(c.args);
        EXPECT_EQ(r.status, 1);
        // The input must be quoted as it was given, so the link and the hard link appear under
        // their own names and not under the one in pv.
        EXPECT_TRUE(Contains(r.err, "\"" + c.input + "\"")) << r.err;
        // An exact match on the folder shows that nothing was removed before the refusal and
        // nothing was added.
        EXPECT_EQ(FilesIn(dir / "pv"), (std::set<std::string>{"index.html", "label-00001.png"}));
        EXPECT_EQ(ReadFile(dir / "pv/label-00001.png"), ReadFile(dir / "job.prn"));
        EXPECT_EQ(ReadFile(dir / "pv/index.html"), "abc\r\n");
    }
    // Another folder is fine.
    EXPECT_EQ(RunQuern({"--preview-job", dir / "link.prn", dir / "other"}).status, 0);
}

// SIGTERM stops --dump-job and --preview-job on an input that never ends or takes long, as it
// stops a job: 128 + 15, and nothing left behind. A second signal kills at once, and still
// leaves no part file.
TEST(CommandLine, TerminationStopsJobFileReadersOnAnyInput) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A job's first frame, then 4 GiB of stray zero bytes, as a sparse file.
    dir.Write("large.prn", Bytes("<ESC>A<ESC>Z"));
    // truncate extends the file without writing data. The 64-bit type is needed because 4 << 30 =
    // 4294967296 doesn't fit in a 32-bit int.
    ASSERT_EQ(::truncate((dir / "large.prn").c_str(), std::int64_t{4} << 30), 0);
    const std::string quern = QUERN_BINARY;
    struct Input {
        const char* what;
        std::string feed;  // started before quern; its pid is $w
        std::string path;
    };
    // Opening a FIFO for writing waits for a reader, so the feed runs in the background. Its exec
    // turns the subshell into cat, which makes $w the pid of cat itself and lets the script's last
    // kill end it. The other inputs leave w unset.
    const Input inputs[] = {
        {"an endless device", "", "/dev/zero"},
        {"an endless FIFO", "{ printf '\\033A\\033Z'; exec cat /dev/zero; } >fifo & w=$!;",
         "./fifo"},
        {"a large file", "", "./large.prn"},
    };
    // "@" stands for the path of the input and is replaced when the arguments are joined.
    const std::vector<std::string> readers[] = {{"--dump-job", "@", "--force"},
                                                {"--preview-job", "@", "pv"}};
    for (const Input& input : inputs) {
        for (const auto& reader : readers) {
            for (const int signals : {1, 2}) {
                // The second signal is about part files in the preview's folder; --dump-job has no
                // such folder here, its output goes to out.
                if (signals == 2 && reader[0] == "--dump-job")
                    continue;
                SCOPED_TRACE(std::string(input.what) + " " + reader[0] + " " +
                             std::to_string(signals) + " signal(s)");
                std::string args;
                for (const std::string& a : reader)
                    args += " '" + (a == "@" ? input.path : a) + "'";
                // The two signals are sent without a pause. A signal of the same number that is
                // still pending isn't queued twice, so the pair may also act as one.
                std::string kill = "kill -TERM $pid;";
                if (signals == 2)
                    kill += " kill -TERM $pid;";
                // The signal goes as soon as quern catches SIGTERM (bit 15 of its caught
                // signals): /dev/zero reaches the 4 GiB cap in well under a second on a quiet
                // machine. Up to 10 s for the stop: generous for a loaded machine, not a
                // timing test.
                const std::string script =
                    input.feed + " '" + quern + "'" + args +
                    " >out 2>err & pid=$!;"
                    " for i in $(seq 200); do"
                    "  m=$(awk '/^SigCgt/ {print $2}' /proc/$pid/status 2>/dev/null);"
                    "  [ -n \"$m\" ] && [ $((0x$m & 0x4000)) -ne 0 ] && break; sleep 0.05;"
                    " done; sleep 0.05; " +
                    kill +
                    " for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done;"
                    " kill -KILL $pid 2>/dev/null; wait $pid; echo $? >status;"
                    " [ -n \"${w:-}\" ] && kill $w 2>/dev/null; exit 0";
                // Signal n is bit n - 1 of SigCgt, so SIGTERM is bit 14, 0x4000. The script polls
                // for it up to 200 times, 0.05 s apart, and after signalling waits up to 100 times
                // 0.1 s. A process still alive then gets SIGKILL, which would show as 137. The
                // closing exit 0 means that this line checks the shell alone; quern's result is in
                // the status file.
                ASSERT_EQ(RunProgram("/bin/sh", {"-c", script}, dir.Path()).status, 0);
                // The shell also reports 128 + 15 for a process killed outright by SIGTERM, so one
                // value fits both the orderly stop and the abrupt one.
                EXPECT_EQ(ReadFile(dir / "status"), "143\n");
                // A message is demanded for one signal alone, since a second may end the process
                // before it has written one.
                if (signals == 1) {
                    EXPECT_TRUE(IsMessage(ReadFile(dir / "err"), "Q901", {"SIGTERM"}));
                    EXPECT_FALSE(fs::exists(dir / "pv"));
                } else if (fs::exists(dir / "pv")) {
                    // After an abrupt end the folder itself may remain, but it must be empty. It
                    // is removed so the listing below and the next round start without it.
                    EXPECT_EQ(FilesIn(dir / "pv"), std::set<std::string>{});
                    fs::remove_all(dir / "pv");
                }
                // The script overwrites out, err and status in each round, so the same five names
                // are expected however many rounds have run.
                EXPECT_EQ(FilesIn(dir.Path()),
                          (std::set<std::string>{"err", "fifo", "large.prn", "out", "status"}));
            }
        }
    }
}

TEST(CommandLine, SettingsAndOptionsThatCannotBeMeant) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", "abc\r\n");
    struct Case {
        const char* what;
        std::string layout;
        std::vector<std::string> options;
        int status;
        std::string code;
        std::string part;
    };
    // 3600 s is 3,600,000 ms, which fits 32 bits, so that row is refused for its length. 1e300
    // doesn't fit, and a careless conversion could turn it into a small or negative pause.
    const Case cases[] = {
        {"an empty output name", kLayout, {"-o", ""}, 2, "Q008", ""},
        {"an hour's pause after each label",
         "[Printer]\r\nDevice=NR-Test\r\nDelayTime=3600\r\n",
         {"-o", dir / "job.prn"},
         1,
         "Q117",
         "DelayTime=3600"},
        {"a pause beyond 32-bit milliseconds",
         "[Printer]\r\nDevice=NR-Test\r\nDelayTime=1e300\r\n",
         {"-o", dir / "job.prn"},
         1,
         "Q117",
         "DelayTime=1e300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.push_back(dir.Write("lay.ini", c.layout));
        args.push_back(data);
        // Runs inside the folder, so a file created under a relative name would turn up in the
        // listing below.
        const RunResult r = RunQuern(args, dir.Path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(IsMessage(r.err, c.code, {c.part}));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"data.txt", "lay.ini"}));
    }
}

// A reader that leaves early gets a message and status 1, not a silent death by SIGPIPE.
TEST(CommandLine, WriteIntoAClosedPipeIsAnError) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    // The reader (true) is gone long before quern starts to write.
    const std::string script = "(sleep 1; '" + std::string(QUERN_BINARY) + "' -o - '" + layout +
                               "' '" + data + "' 2>'" + (dir / "err") + "'; echo $? >'" +
                               (dir / "status") + "') | true";
    // A pipeline has the status of its last command, here true, so this is 0 whatever quern does.
    // That is why its own status goes through a file.
    ASSERT_EQ(std::system(script.c_str()), 0);
    // Death by SIGPIPE would be 128 + 13 = 141.
    EXPECT_EQ(ReadFile(dir / "status"), "1\n");
    EXPECT_TRUE(IsMessage(ReadFile(dir / "err"), "Q207", {"-", "Broken pipe"}));
}

// The file-size limit ends the run with the write error; the temporary file goes.
TEST(CommandLine, WritePastTheFileSizeLimitIsAnError) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    std::string records;
    // 1000 records of 23 characters are at least 23,000 bytes of text. ulimit -f 8 allows 8
    // blocks, 4096 or 8192 bytes depending on the shell's block size, so the job is well past the
    // limit either way.
    for (int i = 0; i < 1000; ++i)
        records += "a record of some length\r\n";
    const std::string data = dir.Write("data.txt", records);
    const std::string script = "cd '" + dir.Path() + "' && (ulimit -f 8; '" +
                               std::string(QUERN_BINARY) + "' -o job.prn '" + layout + "' '" +
                               data + "' 2>err; echo $? >status)";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // Passing the limit raises SIGXFSZ, whose default action kills the process; status 1 shows
    // that the run lived on to report the failed write.
    EXPECT_EQ(ReadFile(dir / "status"), "1\n");
    EXPECT_TRUE(IsMessage(ReadFile(dir / "err"), "Q207", {"job.prn", "File too large"}));
    // Neither job.prn nor a partly written temporary file may be in the folder.
    EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"data.txt", "err", "lay.ini", "status"}));
}

// Standard output appended to the data file would be read back as data.
TEST(CommandLine, StandardOutputOverAnInputIsRefused) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    // The redirection must be >>: with > the shell would empty the data file before quern starts,
    // and the check on its contents would fail whatever quern did.
    const std::string script = "'" + std::string(QUERN_BINARY) + "' -o - '" + layout + "' '" +
                               data + "' >>'" + data + "' 2>'" + (dir / "err") + "'";
    EXPECT_NE(std::system(script.c_str()), 0);
    // The output goes by the name it has on the command line, "-", while the input is given by its
    // path.
    EXPECT_TRUE(IsMessage(ReadFile(dir / "err"), "Q211", {"\"-\"", "\"" + data + "\""}));
    EXPECT_EQ(ReadFile(data), "abc\r\n");
}

// SIGTERM while the job waits for its data: the temporary output file goes, the output stays
// as it was, and the status is 128 + 15.
TEST(CommandLine, TerminationRemovesTheTemporaryFile) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    dir.Write("job.prn", "old");
    // The FIFO is held open (read and write, so that nothing blocks) until quern has been
    // told to stop; then its end lets a quern that missed the signal finish anyway.
    const std::string script =
        "cd '" + dir.Path() + "' && exec 3<>fifo && { '" + std::string(QUERN_BINARY) +
        "' -o job.prn ./lay.ini ./fifo 2>err 3>&- & pid=$!; "
        "for i in $(seq 100); do ls job.prn.?????? >/dev/null 2>&1 && break; sleep 0.05; done; "
        "kill -TERM $pid; sleep 0.5; exec 3>&-; wait $pid; echo $? >status; }";
    // 3>&- closes quern's copy of the FIFO's write end; with it open, quern would itself count as
    // a writer and never see the end of its data. The loop waits up to 100 times 0.05 s for a name
    // like job.prn plus six characters, so the signal arrives when there is a temporary file to
    // remove.
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "status"), "143\n");
    EXPECT_TRUE(IsMessage(ReadFile(dir / "err"), "Q901", {"SIGTERM"}));
    // A run that missed the signal would have finished the job and replaced this text.
    EXPECT_EQ(ReadFile(dir / "job.prn"), "old");
    EXPECT_EQ(FilesIn(dir.Path()),
              (std::set<std::string>{"err", "fifo", "job.prn", "lay.ini", "status"}));
}

TEST(CommandLine, DataWithAZeroByteStopsTheJob) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    // The length is given because a plain literal would end at the zero byte: a, CR, LF, b, NUL,
    // c, CR, LF make 8.
    const std::string data = dir.Write("data.txt", std::string("a\r\nb\0c\r\n", 8));
    const RunResult r = RunQuern({"--output", dir / "job.prn", layout, data});
    EXPECT_EQ(r.status, 1);
    // The zero byte is in the second line, hence the 2. The first record is good, yet no output
    // may be left from it.
    EXPECT_TRUE(IsMessage(r.err, "Q104", {data, "2"}));
    EXPECT_FALSE(HoldsPiece(r.err, "record-line") || HoldsPiece(r.err, "record-section"))
        << "a record that cannot be read has no line context: " << r.err;
    EXPECT_FALSE(fs::exists(dir / "job.prn"));
}

}  // namespace
}  // namespace quern::test

namespace quern::test {
namespace {

// Progress shows on a terminal only, for jobs of more than a few hundred records.
TEST(CommandLine, ProgressOnATerminalOnly) {
    // script(1) supplies the pseudo-terminal, without which three of the four rows couldn't run.
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) here";
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    // 1000 records is clearly above the few hundred from which progress is shown; small.txt with
    // its single record is clearly below.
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
        // -e hands on the exit status of quern, so the check on the command still means something,
        // and -c takes the whole command as one string. The typescript is thrown away; the log
        // gets what the terminal would have shown, both streams mixed.
        const std::string cmd = c.onTerminal
                                    ? "script -qec \"" + run + "\" /dev/null >'" + log + "' 2>&1"
                                    : run + " 2>'" + log + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string shown = ReadFile(log);
        // The last progress line: all 1000 labels, all of the data.
        EXPECT_EQ(std::regex_search(shown, std::regex("\r1000 [^\r\n]*100%")), c.shown) << shown;
        // The line said on success starts a line of its own after the progress line.
        if (c.shown) {
            // The terminal turns a newline into CR LF, but the LF still stands directly before the
            // text, so the search works on the log.
            EXPECT_NE(shown.find("\nquern: 1000 "), std::string::npos) << shown;
        }
    }
}

}  // namespace
// The error paths of each program mode say their code, and under an English locale nothing
// of them is Chinese (a message made of pieces once came out half in each language).
TEST(Messages, ErrorPathsSayTheirCodeInEitherLanguage) {
    TempDir dir;
    const std::string layout = dir.Write("lay.ini", kLayout);
    const std::string data = dir.Write("data.txt", "abc\r\n");
    const std::string text = dir.Write("text.txt", "not a job\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* code;
    };
    // "Horizontal=20000" follows kLayout without a new header, so it belongs to [I1], the last
    // section there. far.ini is written once, while the table is built.
    const Case cases[] = {
        {"the output is the data file", {"-o", data, layout, data}, "Q211"},
        {"--dump-job of a missing file", {"--dump-job", dir / "none.prn"}, "Q601"},
        {"--dump-job of a file that is no job", {"--dump-job", text}, "Q604"},
        {"--preview-job of a missing file",
         {"--preview-job", dir / "none.prn", dir / "pv"},
         "Q601"},
        {"a field out of range",
         {"-o", dir / "job.prn", dir.Write("far.ini", kLayout + "Horizontal=20000\r\n"), data},
         "Q111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These runs fail without changing their inputs, so the second run of a case meets the
        // same files as the first.
        const RunResult chinese = RunQuern(c.args, dir.Path());
        EXPECT_EQ(chinese.status, 1);
        EXPECT_TRUE(IsMessage(chinese.err, c.code));
        const RunResult english = RunQuern(c.args, dir.Path(), {"LANG=en_US.UTF-8"});
        EXPECT_EQ(english.status, 1);
        EXPECT_TRUE(IsMessage(english.err, c.code));
        EXPECT_FALSE(HasCjk(english.err)) << english.err;
    }
}

}  // namespace quern::test
