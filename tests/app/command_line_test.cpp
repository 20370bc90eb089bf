// The command line read in the process: the run it chooses, the first mistake it reports, what
// the options store, and the help made from the table of options.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quern::test {
namespace {

// Builds a writable argument vector as main would receive it and passes it to ParseCommandLine.
// The strings and pointers live only until this function returns, so nothing the tests read from
// the result afterwards may point into them.
ParsedCommandLine Parse(std::vector<std::string> args) {
    // The program name takes slot 0 and has to go in before any pointer is taken: inserting into
    // the vector moves the strings, which would leave pointers collected earlier stale.
    args.insert(args.begin(), "quern");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // As for main, argv[argc] is null. The count passed below comes from args, so it leaves this
    // terminator out.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

// The list meant here is the order of precedence among modes, not the order of the arguments. In
// row 5 --dump stands first, yet --list-printers decides; in row 7 --dump-job beats the
// --preview-job before it.
TEST(CommandLineMode, TheFirstChoiceOfTheListWinsAndBlankValuesChooseNothing) {
    using enum ProgramMode;
    struct Case {
        std::vector<std::string> args;
        ProgramMode want;
    };
    // The number in front of each row is what the trace prints on failure, so a row put in the
    // middle means renumbering those after it.
    const Case cases[] = {
        /*  0*/ {{}, kPrint},
        /*  1*/ {{"-o", "-", "lay.ini"}, kPrint},
        /*  2*/ {{"--preview", "dir"}, kPrint},
        /*  3*/ {{"--check"}, kCheck},
        /*  4*/ {{"--check", "--print", "--report", "r.jsonl"}, kCheck},
        /*  5*/ {{"--dump", "--list-printers"}, kListPrinters},
        /*  6*/ {{"--list-printers", "--preview-job", "job.prn", "dir"}, kPreviewJob},
        /*  7*/ {{"--preview-job", "job.prn", "dir", "--dump-job", "job.prn"}, kDumpJob},
        /*  8*/ {{"--preview", "dir", "--listen", "0", "--list-printers"}, kListen},
        /*  9*/ {{"--dump"}, kDump},
        // A blank job file is no job file: the folder stays as with --preview.
        /* 10*/ {{"--preview-job", "", "dir"}, kPrint},
        /* 11*/ {{"--dump-job", "", "--dump"}, kDump},
        // --http alone sets the web view's address and chooses nothing.
        /* 12*/ {{"--http", "8080"}, kPrint},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const ParsedCommandLine parsed = Parse(cases[row].args);
        // Fatal because the next line dereferences parsed.run; the rows after a failing one are
        // then not tried.
        ASSERT_TRUE(parsed.run) << parsed.stop.text;
        EXPECT_EQ(ModeOf(*parsed.run), cases[row].want);
    }
}

// The first mistake is reported: an option's own in the order of the arguments, then a surplus
// argument, then the rules between options in their order. --help stops where it stands.
TEST(CommandLineMistakes, TheFirstIsReported) {
    // A status of 2 expects a mistake with this code, 0 a stop that is no mistake, and -1 a
    // command line that is accepted and gives a run.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string code;  // of the mistake; for a stop that is no mistake, its text's start
        std::string part;  // of the mistake
    };
    // Several rows hold two mistakes to pin which comes first. Rows 0 and 1 swap the same two
    // options and the report swaps with them. Row 8 gives the surplus argument, not the Q017 that
    // --force alone earns in row 10. Row 13 adds --preview to row 12 and gets Q016 instead of
    // Q011. Row 16 spells one file in two ways and is refused, while row 21 names two files and
    // passes.
    const Case cases[] = {
        /*  0*/ {{"--dpi", "x", "--bogus"}, 2, "Q001", "x"},
        /*  1*/ {{"--bogus", "--dpi", "x"}, 2, "Q005", "--bogus"},
        /*  2*/ {{"-d", "99"}, 2, "Q001", "99"},
        /*  3*/ {{"--help", "--bogus"}, 0, UsageText(), ""},
        /*  4*/ {{"--bogus", "--help"}, 2, "Q005", "--bogus"},
        /*  5*/ {{"--version", "--dpi", "x"}, 0, "quern ", ""},
        /*  6*/ {{"-o"}, 2, "Q004", "-o"},
        /*  7*/ {{"--preview-job", "job.prn"}, 2, "Q003", ""},
        /*  8*/ {{"--force", "a.ini", "b.txt", "c"}, 2, "Q007", "c"},
        /*  9*/ {{"--force", "--print"}, 2, "Q014", ""},
        /* 10*/ {{"--force"}, 2, "Q017", ""},
        /* 11*/ {{"--listen", "0", "-P", "q"}, 2, "Q010", ""},
        /* 12*/ {{"--listen", "0", "--dump"}, 2, "Q011", ""},
        /* 13*/ {{"--listen", "0", "--preview", "d", "--dump"}, 2, "Q016", ""},
        /* 14*/ {{"--listen", "0", "--preview", "d", "lay.ini"}, 2, "Q012", ""},
        /* 15*/ {{"--check", "--preview-job", "job.prn", "d"}, 2, "Q015", ""},
        /* 16*/ {{"--check", "--report", "r.jsonl", "-o", "./r.jsonl"}, 2, "Q018", ""},
        /* 17*/
        {{"--max-picture-bytes", "9223372036854775808", "--listen", "0"},
         2,
         "Q013",
         "9223372036854775808"},
        /* 18*/ {{"--max-la", "0"}, 2, "Q013", "0"},
        /* 19*/ {{"--max", "1"}, 2, "Q005", "--max"},
        // Blank values count as not given: no rule is broken.
        /* 20*/ {{"--check", "--report", "", "--dump-job", "", "--preview", ""}, -1, "", ""},
        /* 21*/ {{"--check", "--report", "r.jsonl", "-o", "other.prn"}, -1, "", ""},
        /* 22*/ {{"--verify"}, 2, "Q036", ""},
        /* 23*/ {{"--check", "--verify-spec", "retail"}, 2, "Q013", "retail"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        const ParsedCommandLine parsed = Parse(c.args);
        // Accepted rows end here, since there is no stop to examine.
        if (c.status < 0) {
            EXPECT_TRUE(parsed.run) << parsed.stop.text;
            continue;
        }
        ASSERT_FALSE(parsed.run);
        EXPECT_EQ(parsed.stop.status, c.status);
        // For help and version, code holds the start of the expected text. Row 3 puts the whole
        // usage text there, row 5 only the program's name and a blank.
        if (c.status != 2) {
            EXPECT_FALSE(parsed.stop.mistake);
            EXPECT_EQ(parsed.stop.text.substr(0, c.code.size()), c.code);
            continue;
        }
        ASSERT_TRUE(parsed.stop.mistake);
        EXPECT_EQ(parsed.stop.mistake->Code(), c.code) << parsed.stop.text;
        // Rows with an empty part check the code alone. Otherwise one of the three named parts
        // must equal the text in full; containing it is not enough.
        if (!c.part.empty()) {
            const Message& m = *parsed.stop.mistake;
            EXPECT_TRUE(m.Part("value") == c.part || m.Part("option") == c.part ||
                        m.Part("argument") == c.part)
                << parsed.stop.text;
        }
    }
}

// Each row parses one command line and hands the result to its own predicate, so a new option
// needs only a new row.
TEST(CommandLineValues, EachOptionStoresWhatItReads) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<bool(const CommandLine&)> holds;
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {"resolution and code page",
         {"-d", "300", "--codepage", "utf-8"},
         [](const CommandLine& c) { return c.dpi == 300 && c.codePage == "utf-8"; }},
        {"a job file, its folder and a layout",
         {"--preview-job", "-", "dir", "lay.ini"},
         [](const CommandLine& c) {
             // The lone "-" is kept as it stands. With --preview-job the first file name becomes
             // the folder and only the second the layout.
             return c.preview.jobFile == "-" && c.preview.folder == "dir" && c.layout == "lay.ini";
         }},
        {"label size",
         {"--label-size", "50x30"},
         [](const CommandLine& c) {
             return c.preview.labelWidthMm == 50 && c.preview.labelHeightMm == 30;
         }},
        {"times in seconds",
         {"--idle-timeout", "0.25", "--connection-time", "86400"},
         [](const CommandLine& c) {
             // Seconds are stored as milliseconds, fractions included: 0.25 becomes 250 and 86400
             // becomes 86400000.
             return c.printer.idleTimeout == milliseconds(250) &&
                    c.printer.connectionTime == milliseconds(86400000);
         }},
        {"counts",
         {"--keep", "3", "--max-job-bytes", "7", "--max-labels", "9", "--max-connections", "2"},
         [](const CommandLine& c) {
             return c.printer.keepJobs == 3 && c.printer.maxJobBytes == 7 &&
                    c.printer.maxLabels == 9 && c.printer.maxConnections == 2;
         }},
        {"byte counts up to the largest",
         {"--keep-bytes", "9223372036854775807", "--max-picture-bytes", "1"},
         [](const CommandLine& c) {
             // 9223372036854775807 is the largest 64-bit signed value and must be stored exactly;
             // one more is refused in row 17 of the mistakes table.
             return c.printer.keepBytes == INT64_MAX && c.printer.maxPictureBytes == 1;
         }},
        {"addresses",
         {"--listen", "[::1]:9101", "--http", "0.0.0.0:0", "--preview", "d"},
         [](const CommandLine& c) {
             // The port is read after the bracket that closes the IPv6 address, so the colons
             // inside it do not count. Port 0 is accepted.
             return c.listen && c.printer.jobs.port == 9101 && c.printer.web.port == 0 &&
                    c.printer.web.host == "0.0.0.0";
         }},
        {"verification against a GS1 application",
         {"--check", "--verify-spec", "general-distribution"},
         [](const CommandLine& c) {
             // verify has to be on although --verify itself is not among the arguments.
             return c.checkOptions.verify &&
                    c.checkOptions.verifySpec == Gs1Application::kGeneralDistribution;
         }},
        {"short options, clustered, and file names",
         {"-qd300", "-P", "lab", "--title", "t", "a.ini", "b.txt"},
         [](const CommandLine& c) {
             // "-qd300" is -q followed by -d with its value attached.
             return c.quiet && c.dpi == 300 && c.queue == "lab" && c.title == "t" &&
                    c.layout == "a.ini" && c.data == "b.txt";
         }},
    };
    for (const Case& c : cases) {
        // The predicate gives only true or false, so this description is what tells which row
        // failed.
        SCOPED_TRACE(c.what);
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_TRUE(parsed.run) << parsed.stop.text;
        EXPECT_TRUE(c.holds(*parsed.run));
    }
}

// The help is made from the table: every option of the table appears in it.
TEST(CommandLineHelp, ListsEveryOptionOfTheTable) {
    const std::string help = UsageText();
    for (const std::string& name : OptionNames()) {
        // At the start of its entry, after the short name when it has one.
        const bool listed = help.find("\n      --" + name) != std::string::npos ||
                            help.find(", --" + name) != std::string::npos;
        // Not fatal, so one run names every option the help lacks.
        EXPECT_TRUE(listed) << name;
    }
}

}  // namespace
}  // namespace quern::test
