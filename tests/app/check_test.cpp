// The preflight check of the real binary (--check, --report, check then print) on fixture
// layouts under tests/fixtures/check/, each of which plants one fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/message.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "support/pixels.h"
#include "support/png_file.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The findings are asserted as the English catalogue words them.
const std::vector<std::string> kEnglish = {"LANG=en_US.UTF-8"};

// The fixture's folder copied to a fresh one, so that a test may change its files.
struct FixtureCopy {
    TempDir dir;
    explicit FixtureCopy(const std::string& name) {
        fs::copy(fs::path(QUERN_FIXTURES) / "check" / name, dir.Path(),
                 fs::copy_options::recursive);
    }
    void Replace(const std::string& file, const std::string& from, const std::string& to) const {
        std::string text = ReadFile(dir / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        dir.Write(file, text);
    }
    RunResult Check(std::vector<std::string> args = {},
                    const std::vector<std::string>& env = kEnglish) const {
        args.insert(args.begin(), "--check");
        args.push_back("./layout.ini");
        args.push_back("./data.txt");
        return RunQuern(args, dir.Path(), env);
    }
};

// A newline at the end of the text gives no empty last line, so two ended lines count as two.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keeps the finding lines and drops the closing tallies, which start with "checked" and
// "symbols:".
std::vector<std::string> FindingLines(const std::string& out) {
    std::vector<std::string> findings;
    for (const std::string& line : Lines(out)) {
        if (line.starts_with("line "))
            findings.push_back(line);
    }
    return findings;
}

// The findings of a report file, as "code line [section]" each.
std::vector<std::string> ReportFindings(const std::string& report) {
    std::vector<std::string> findings;
    for (const std::string& line : Lines(report)) {
        const auto j = nlohmann::json::parse(line);
        if (!j.contains("summary")) {
            findings.push_back(j["code"].get<std::string>() + " " +
                               std::to_string(j["line"].get<int>()) + " [" +
                               j["section"].get<std::string>() + "]");
        }
    }
    return findings;
}

// The finding line's code, line and section, as ReportFindings gives them.
std::string CodeLineSection(const std::string& finding) {
    const std::size_t bracket = finding.find(" [");
    const std::size_t close = finding.find(']', bracket);
    const std::size_t open = finding.rfind(" (");
    return finding.substr(open + 2, finding.size() - open - 3) + " " +
           finding.substr(5, bracket - 5) + " " + finding.substr(bracket + 1, close - bracket);
}

TEST(PreflightCheck, EachPlantedFaultGivesExactlyItsFindingAndIsCleanWithoutIt) {
    struct Case {
        const char* fixture;
        std::vector<std::string> want;
        // The fault taken out: text of a file replaced.
        const char* file;
        const char* from;
        const char* to;
        std::vector<std::string> options = {};
    };
    const Case cases[] = {
        /* 0 */ {"code128-edge",
                 {"line 2 [B1] Code 128: the symbol runs 151 dots past the right edge of the "
                  "label (prints cut off) (edge)"},
                 "data.txt",
                 "ABCDEFGHIJKLMNOPQRST",
                 "ABCDEF"},
        /* 1 */
        {"qr-under-box",
         {"line 1 [Q1] QR Code: the box over it covers part of the symbol (quiet-zone)",
          "line 2 [Q1] QR Code: the box over it covers part of the symbol (quiet-zone)"},
         "layout.ini",
         "Horizontal=10",
         "Horizontal=25"},
        /* 2: a placeholder from the data */
        {"gs1-short-gtin",
         {"line 2 [B1] GS1-128: the value failed its GS1 check; the label prints "
          "*EAN128 LENGTH ERROR* as Code 39 in place of the data (gs1)"},
         "data.txt",
         "(01)0491234567890\n",
         "(01)04912345678904\n"},
        /* 3 */
        {"ean13-check-digit",
         {"line 2 [B1] EAN-13: the check digit 5 of 4901234567895 is wrong (it should "
          "be 4) (check-digit)"},
         "data.txt",
         "4901234567895",
         "4901234567894"},
        /* 4 */
        {"empty-field",
         {"line 2 [B1] barcode: the value is empty for this record (nothing prints) "
          "(empty)"},
         "data.txt",
         "Bob       \n",
         "Bob       11223344\n"},
        /* 5 */
        {"text-overflow",
         {"line 2 [T1] TrueType text: the text does not fit its box (prints cut off) "
          "(overflow)"},
         "data.txt",
         "A rather long product name for the box",
         "A shorter name                        "},
        /* 6: told once, at the first label, though every label prints it */
        {"template-placeholder",
         {"line 1 [I1] resident-font text: the section's template cannot be read, so every "
          "label prints \"NO DATA\" in place of its value (a fault of the layout, told once) "
          "(placeholder)"},
         "layout.ini",
         "Text=1\n",
         "Text=1,10\n"},
        /* 7 */
        {"missing-image",
         {"line 2 [G1] image: the image file \"logo2.pcx\" is not there (the image prints "
          "nothing) (missing-file)"},
         "data.txt",
         "logo2.pcx",
         "logo.pcx "},
        /* 8 */
        {"missing-glyph",
         {"line 2 [T1] TrueType text: the value holds \"\xF4\x8F\xBF\xBD\" (U+10FFFD, character "
          "5), which the font arial has no glyph for (prints as an empty box) (glyph)"},
         "data.txt",
         "\xF4\x8F\xBF\xBD",
         "K",
         {"--codepage", "UTF-8"}},
        /* 9 */
        {"utf8-codepage",
         {"line 2 [T1] TrueType text: the value is UTF-8 text, but the job reads it as CP950 "
          "(prints garbled): give --codepage UTF-8 (codepage)"},
         "data.txt",
         "M\xC3\xBCller",
         "Mueller"},
        /* 10: a text of the layout's own, told once */
        {"utf8-layout",
         {"line 1 [T1] TrueType text: a text of the section's template is UTF-8 text, but the "
          "job reads it as CP950 (prints garbled on every label): give --codepage UTF-8 (a "
          "fault of the layout, told once) (codepage)"},
         "layout.ini",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gruesse"},
        /* 11 */
        {"csv-blanks",
         {"line 2 [Printer] record: blanks split the record into 4 fields where its delimiters "
          "make 3: StrictDelimiter=1 keeps a field's blanks in it (or quote the field) "
          "(fields)"},
         "layout.ini",
         "DelimitedChar=,\n",
         "DelimitedChar=,\nStrictDelimiter=1\n"},
        /* 12: told by the value that misses its field, not again for the record */
        {"csv-short-record",
         {"line 2 [I2] resident-font text: the value reads field 3, but the record has 2 "
          "fields (the value prints without it) (fields)"},
         "data.txt",
         "2,Bob\n",
         "2,Bob,Bonn\n"},
        /* 13 */
        {"code128-umlaut",
         {"line 2 [B1] barcode: the value holds \"\xC3\x84\" (U+00C4, character 3), which "
          "Code 128 cannot encode (the barcode prints nothing) (glyph)"},
         "data.txt",
         "AB\xC3\x84"
         "C12",
         "ABXC12",
         {"--codepage", "UTF-8"}},
        /* 14 */
        {"zero-quantity",
         {"line 2 [Printer] record: the record's quantity is 0 (QtyStart=11): no label prints "
          "for it (quantity)"},
         "data.txt",
         "Bob       00",
         "Bob       01"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.fixture);
        const FixtureCopy fixture(c.fixture);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--report", "report.jsonl"});
        const RunResult faulty = fixture.Check(options);
        EXPECT_EQ(faulty.status, 3) << faulty.err;
        EXPECT_EQ(FindingLines(faulty.out), c.want) << faulty.out;
        std::vector<std::string> reported;
        for (const std::string& line : c.want)
            reported.push_back(CodeLineSection(line));
        EXPECT_EQ(ReportFindings(ReadFile(fixture.dir / "report.jsonl")), reported);

        fixture.Replace(c.file, c.from, c.to);
        const RunResult clean = fixture.Check(c.options);
        EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
        EXPECT_TRUE(FindingLines(clean.out).empty()) << clean.out;
        EXPECT_NE(clean.out.find(": 0 with findings"), std::string::npos) << clean.out;
    }
}

// One object of every symbol type the engine sends, each in a cell of its own, turned to the
// direction (the DataBar codes and the drawn EAN-13 never turn).
std::string EverySymbolLayout(int direction) {
    struct Symbol {
        const char* section;
        // When false, the Rotate key is left out and the object is placed as for direction 0.
        bool turns;
        const char* keys;
    };
    const Symbol symbols[] = {
        {"B0", true, "BARCODE=0\nTEXT=\"A123456B\""},
        {"B1", true, "BARCODE=1\nTEXT=\"CODE39\""},
        {"B2", true, "BARCODE=2\nTEXT=\"123456\""},
        {"B3", true, "BARCODE=3\nTEXT=\"490123456789\""},
        {"B4", true, "BARCODE=4\nTEXT=\"9638507\""},
        {"B5", true, "BARCODE=5\nTEXT=\"123456\""},
        {"B6", true, "BARCODE=6\nTEXT=\"123456\""},
        {"BA", true, "BARCODE=A\nTEXT=\"123456\""},
        {"BC", true, "BARCODE=C\nTEXT=\"CODE93\""},
        {"BE", true, "BARCODE=E\nTEXT=\"0123456\""},
        {"BG", true, "BARCODE=G\nTEXT=\"AB12345678\""},
        {"BU", true, "BARCODE=U\nTEXT=\"(01)04912345678904(10)AB1\""},
        {"E1", true,
         "BARCODE=1\nNarrowBar=2\nWideBar=5\nNarrowSpace=2\nWideSpace=5\nTEXT=\"VAR39\""},
        {"EU1", false, "Barcode=01\nNarrowBarWidth=01\nTEXT=\"0112345678901\""},
        {"EU2", false, "Barcode=02\nNarrowBarWidth=01\nTEXT=\"0112345678901\""},
        {"EU3", false, "Barcode=03\nNarrowBarWidth=01\nTEXT=\"0112345678901\""},
        {"EU4", false, "Barcode=04\nNarrowBarWidth=01\nTEXT=\"0112345678901\""},
        {"EU5", false, "Barcode=05\nNarrowBarWidth=01\nTEXT=\"0112345678901\""},
        {"EU6", false, "Barcode=06\nNarrowBarWidth=01\nTEXT=\"(01)98898765432106(3202)012345\""},
        {"Q1", true, "CELLSIZE=3\nTEXT=\"QR data 123\""},
        {"P1", true, "Dimension=1\nPich=3\nTEXT=\"PDF417 data\""},
        {"p2", true, "MinWidth=2\nTEXT=\"MICRO 12\""},
        {"M1", true, "TEXT=\"DM data 42\""},
        {"C1", false, "Width=24\nHeight=10\nTEXT=\"490123456789\""},
    };
    // Cells of 50 mm, two across (the printer prints 104 mm wide); the anchor sits 6 mm in
    // from the corner the object grows away from.
    std::string layout = "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=600\n\n";
    // The 24 symbols fill 12 rows of 50 mm, which is just the Height of 600; a further pair needs
    // a taller label.
    for (std::size_t i = 0; i < std::size(symbols); ++i) {
        const Symbol& s = symbols[i];
        const int d = s.turns ? direction : 0;
        const int left = static_cast<int>(i % 2) * 50, top = static_cast<int>(i / 2) * 50;
        // B3 at index 3 has its cell at (50, 50). Directions 0 to 3 place it at (56, 56), (56,
        // 94), (94, 94) and (94, 56), so that it grows into its cell and not over a neighbour.
        const int x = d <= 1 ? left + 6 : left + 44;
        const int y = d == 0 || d == 3 ? top + 6 : top + 44;
        layout += "[" + std::string(s.section) + "]\nHorizontal=" + std::to_string(x) +
                  "\nVertical=" + std::to_string(y) + "\nHEIGHT=8\n";
        if (s.turns)
            layout += "Rotate=" + std::to_string(direction) + "\n";
        layout += std::string(s.keys) + "\n\n";
    }
    return layout;
}

TEST(PreflightCheck, EverySymbolTypeDecodesCleanInEveryDirection) {
    for (int direction = 0; direction < 4; ++direction) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        TempDir dir;
        dir.Write("layout.ini", EverySymbolLayout(direction));
        dir.Write("data.txt", "x\n");
        const RunResult r =
            RunQuern({"--check", "./layout.ini", "./data.txt"}, dir.Path(), kEnglish);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // MicroPDF417, DataBar Stacked and Limited, Industrial and Matrix 2 of 5 and MSI are
        // beyond the decoder.
        EXPECT_EQ(Lines(r.out),
                  (std::vector<std::string>{
                      "checked 1 label: 0 with findings",
                      "symbols: 17 decoded, 7 not checked (a type the decoder cannot read)"}));
    }
}

TEST(PreflightCheck, ReportHoldsEachFindingAndASummaryAsJsonLines) {
    const FixtureCopy fixture("code128-edge");
    const RunResult r = fixture.Check({"--report", "report.jsonl"});
    ASSERT_EQ(r.status, 3) << r.err;
    const std::vector<std::string> lines = Lines(ReadFile(fixture.dir / "report.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    const auto finding = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(finding["code"], "edge");
    EXPECT_EQ(finding["message_code"], "Q711");
    EXPECT_EQ(finding["line"], 2);
    EXPECT_EQ(finding["record"], 2);
    EXPECT_EQ(finding["section"], "B1");
    EXPECT_EQ(finding["kind"], "Code 128");
    EXPECT_EQ(finding["message"],
              "the symbol runs 151 dots past the right edge of the label (prints cut off)");
    // 5 mm in at 8 dots a millimetre (the horizontal rule adds a dot); the label is 400 dots
    // wide.
    EXPECT_EQ(finding["box"]["x"], 41);
    EXPECT_EQ(finding["box"]["y"], 40);
    EXPECT_EQ(finding["box"]["x"].get<int>() + finding["box"]["width"].get<int>(), 400 + 151);
    EXPECT_EQ(finding["box"]["height"], 80);
    const auto summary = nlohmann::json::parse(lines[1])["summary"];
    EXPECT_EQ(summary["labels"], 3);
    EXPECT_EQ(summary["labels_with_findings"], 1);
    EXPECT_EQ(summary["findings"], nlohmann::json({{"edge", 1}}));
    EXPECT_EQ(summary["symbols_decoded"], 2);
    EXPECT_EQ(summary["symbols_not_checked"], 0);
}

TEST(PreflightCheck, CheckThenPrintSendsNothingOrTheWholePlainJob) {
    const FixtureCopy fixture("empty-field");
    std::string data;
    for (int i = 1; i <= 1000; ++i) {
        char record[32];
        std::snprintf(record, sizeof record, "Name%-6d%08d\n", i, i * 7);
        data += record;
    }
    std::string faulty = data;
    const std::string line500 = "Name500   00003500\n";
    faulty.replace(faulty.find(line500), line500.size(), "Name500   \n");

    fixture.dir.Write("data.txt", faulty);
    const RunResult refused = fixture.Check({"--output", "job.prn"});
    EXPECT_EQ(refused.status, 3) << refused.err;
    EXPECT_EQ(FindingLines(refused.out),
              (std::vector<std::string>{"line 500 [B1] barcode: the value is empty for this "
                                        "record (nothing prints) (empty)"}));
    EXPECT_FALSE(fs::exists(fixture.dir / "job.prn"));
    // The summary says that the job was not written, and why.
    const std::string notWritten = Message("Q702", {{"output", "job.prn"}, {"count", 1}})
                                       .Text(Language::kEnglish, EnglishCatalogue());
    EXPECT_NE(refused.out.find("\n" + notWritten + "\n"), std::string::npos) << refused.out;

    fixture.dir.Write("data.txt", data);
    const RunResult printed = fixture.Check({"--output", "job.prn"});
    ASSERT_EQ(printed.status, 0) << printed.out << printed.err;
    const RunResult plain =
        RunQuern({"--output", "plain.prn", "./layout.ini", "./data.txt"}, fixture.dir.Path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_BYTES(ReadFile(fixture.dir / "plain.prn"), ReadFile(fixture.dir / "job.prn"));

    // A job on standard output has it to itself; the findings go to standard error.
    const RunResult piped = fixture.Check({"--output", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_BYTES(ReadFile(fixture.dir / "plain.prn"), piped.out);
    EXPECT_NE(piped.err.find("checked 1000 labels: 0 with findings"), std::string::npos);
}

// The report is one of the run's outputs: a report file that is one of its inputs, by any
// name, is refused before anything is written, and a check that stops leaves an earlier
// report as it was.
TEST(PreflightCheck, ReportOverAnInputIsRefusedAndWrittenWhole) {
    const FixtureCopy fixture("empty-field");
    const TempDir& dir = fixture.dir;
    const std::string picture = dir.Write("pic.bmp", ReadFile(ImageFixture("lines.bmp")));
    fixture.Replace("layout.ini", "[B1]", "[G1]\r\nFileName=\"./pic.bmp\"\r\n\r\n[B1]");
    ASSERT_EQ(::link((dir / "data.txt").c_str(), (dir / "hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink("layout.ini", (dir / "soft.ini").c_str()), 0);
    struct Case {
        const char* what;
        std::string report;
        std::string input;  // the file that must stay as it is
    };
    const Case cases[] = {
        {"the data file", "./data.txt", "data.txt"},
        {"the layout", "./layout.ini", "layout.ini"},
        {"another name of the data file", "./hard.txt", "data.txt"},
        {"a link to the layout", "./soft.ini", "layout.ini"},
        {"a picture the layout reads", "./pic.bmp", "pic.bmp"},
    };
    const std::set<std::string> files = FilesIn(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadFile(dir / c.input);
        for (const std::vector<std::string>& more :
             {std::vector<std::string>{}, std::vector<std::string>{"-o", "job.prn"}}) {
            std::vector<std::string> args = {"--report", c.report};
            args.insert(args.end(), more.begin(), more.end());
            const RunResult r = fixture.Check(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("\"" + c.report + "\""), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "") << "nothing is checked";
            EXPECT_EQ(ReadFile(dir / c.input), before);
            EXPECT_EQ(FilesIn(dir.Path()), files) << "no report, job or temporary file";
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir / "soft.ini"));

    // A check stopped by an error on line 3 leaves the earlier report whole; a check that
    // runs to its end replaces it.
    dir.Write("report.jsonl", "earlier\n");
    dir.Write("data.txt", std::string("Alice     12345678\nBob       \nCa\0ol\n", 36));
    const RunResult stopped = fixture.Check({"--report", "report.jsonl"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("data.txt"), std::string::npos) << stopped.err;
    EXPECT_EQ(ReadFile(dir / "report.jsonl"), "earlier\n");
    dir.Write("data.txt", "Alice     12345678\nBob       \n");
    EXPECT_EQ(fixture.Check({"--report", "report.jsonl"}).status, 3);
    EXPECT_EQ(Lines(ReadFile(dir / "report.jsonl")).size(), 2u);
    EXPECT_EQ(FilesIn(dir.Path()).count("report.jsonl"), 1u);
    EXPECT_EQ(FilesIn(dir.Path()).size(), files.size() + 1);
}

// Records that can be read only once (a pipe, a FIFO) are checked and then printed from one
// spool: the job holds the checked records, as from a file, and the spool leaves nothing.
// (--print takes the same path as --output after the check; a queue is not started here.)
TEST(PreflightCheck, RecordsFromAStreamAreCheckedAndPrintedFromOneSpool) {
    const FixtureCopy fixture("empty-field");
    const TempDir& dir = fixture.dir;
    dir.Write("data.txt", "Alice     12345678\nBob       00000017\nCarol     87654321\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir / "tmp");
    const RunResult plain = RunQuern({"-o", "plain.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    struct Source {
        const char* what;
        std::string feed;  // shell words before quern
        std::string data;  // quern's data argument
    };
    const Source sources[] = {
        {"a file", "", "./data.txt"},
        {"a pipe", "cat data.txt |", "-"},
        {"a file as standard input", "exec <data.txt;", "-"},
        {"a FIFO", "cat data.txt >fifo &", "./fifo"},
    };
    const std::vector<std::string> modes[] = {{}, {"-o", "job.prn"}, {"-o", "-"}};
    for (const Source& source : sources) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(source.what) + " " + (mode.empty() ? "" : mode[1]));
            fs::remove(dir / "job.prn");
            std::string script = source.feed + " TMPDIR=./tmp '" + QUERN_BINARY + "' --check";
            for (const std::string& a : mode)
                script += " " + a;
            script += " ./layout.ini " + source.data;
            const RunResult r = RunProgram("/bin/sh", {"-c", script}, dir.Path(), kEnglish);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string& findings = mode == modes[2] ? r.err : r.out;
            EXPECT_NE(findings.find("checked 3 labels: 0 with findings"), std::string::npos)
                << findings;
            if (mode == modes[1]) {
                EXPECT_BYTES(ReadFile(dir / "plain.prn"), ReadFile(dir / "job.prn"));
            } else if (mode == modes[2]) {
                EXPECT_BYTES(ReadFile(dir / "plain.prn"), r.out);
            }
            EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        }
    }
}

// With a preview folder the check draws its labels: a label with a finding that has a place is
// a colour picture marked around the object's box, the clean ones stay black and white, and
// the sheet opens with the summary and says a note of every label once.
TEST(PreflightCheck, PreviewMarksEachFindingOnItsLabel) {
    const FixtureCopy fixture("code128-edge");
    const RunResult r = fixture.Check({"--preview", "pictures", "--report", "report.jsonl"});
    ASSERT_EQ(r.status, 3) << r.err;
    const auto finding = nlohmann::json::parse(Lines(ReadFile(fixture.dir / "report.jsonl"))[0]);
    const int x0 = finding["box"]["x"], y0 = finding["box"]["y"];
    const int y1 = y0 + finding["box"]["height"].get<int>();
    for (int label = 1; label <= 3; ++label) {
        SCOPED_TRACE(label);
        const RgbPicture picture =
            ReadRgbPng(fixture.dir / ("pictures/label-0000" + std::to_string(label) + ".png"));
        ASSERT_EQ(picture.width, 400);
        if (label != 2) {
            EXPECT_FALSE(picture.colour);
            EXPECT_EQ(picture.ColouredPixels(), 0);
            continue;
        }
        EXPECT_TRUE(picture.colour);
        // Outlined just outside the box, on its left side and above and below it.
        EXPECT_EQ(picture.At(x0 - 1, (y0 + y1) / 2), 0xE0102Au);
        EXPECT_EQ(picture.At(x0 + 10, y0 - 1), 0xE0102Au);
        EXPECT_EQ(picture.At(x0 + 10, y1), 0xE0102Au);
        // Its code beside it, in the same colour, and no colour far from the box.
        std::int64_t code = 0, elsewhere = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.At(x, y) != 0xE0102Au)
                    continue;
                if (x >= x0 && y >= y0 - 40 && y < y0 - 8)
                    ++code;
                else if (x < x0 - 8 || y < y0 - 40 || y >= y1 + 8)
                    ++elsewhere;
            }
        }
        EXPECT_GT(code, 20);
        EXPECT_EQ(elsewhere, 0);
    }
    const std::string sheet = ReadFile(fixture.dir / "pictures/index.html");
    const std::size_t summary = sheet.find("<section class=\"summary\">");
    ASSERT_NE(summary, std::string::npos) << sheet;
    EXPECT_LT(summary, sheet.find("<figure")) << "the summary opens the sheet";
    EXPECT_NE(sheet.find("<li><code>edge</code> 1</li>", summary), std::string::npos);
    EXPECT_NE(sheet.find("<a href=\"#label-2\">", summary), std::string::npos);
    EXPECT_EQ(sheet.find("<a href=\"#label-1\">"), std::string::npos);
    EXPECT_NE(sheet.find("the symbol runs 151 dots past the right edge"), std::string::npos);
    // Every label's resident-font text is approximated: said once, for the sheet.
    const std::string note =
        Message("Q611", {{"font", "M"}}).Text(Language::kEnglish, EnglishCatalogue());
    const std::size_t once = sheet.find(note);
    ASSERT_NE(once, std::string::npos);
    EXPECT_EQ(sheet.find(note, once + 1), std::string::npos);
    EXPECT_GT(once, sheet.rfind("</figure>"));
}

// The findings, the summary, the report's messages and the contact sheet are in the
// reader's language; the codes and keys are the same in both.
TEST(PreflightCheck, FindingsAreInTheReadersLanguage) {
    const FixtureCopy fixture("empty-field");
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        const RunResult r = fixture.Check({"--report", "report.jsonl", "--preview", "pictures"},
                                          english ? kEnglish : std::vector<std::string>{});
        EXPECT_EQ(r.status, 3) << r.err;
        const std::string empty =
            english ? Message("check-empty").Text(Language::kEnglish, EnglishCatalogue())
                    : Message("check-empty").Text(Language::kChinese, {});
        const std::string report = ReadFile(fixture.dir / "report.jsonl");
        const std::string sheet = ReadFile(fixture.dir / "pictures/index.html");
        EXPECT_NE(r.out.find("[B1] barcode: " + empty + " (empty)"), std::string::npos) << r.out;
        EXPECT_NE(report.find("\"code\":\"empty\""), std::string::npos) << report;
        EXPECT_NE(report.find(empty), std::string::npos) << report;
        EXPECT_NE(sheet.find(english ? "lang=\"en\"" : "lang=\"zh-Hant\""), std::string::npos);
        if (english) {
            for (const std::string* text : {&r.out, &report, &sheet})
                EXPECT_FALSE(HasCjk(*text)) << *text;
        }
    }
}

TEST(PreflightCheck, OptionsThatBelongToTheCheckAloneAreUsageMistakes) {
    const FixtureCopy fixture("empty-field");
    const std::vector<std::string> mistakes[] = {
        {"--report", "r.jsonl", "./layout.ini", "./data.txt"},
        {"--print", "./layout.ini", "./data.txt"},
        {"--check", "--dump", "./layout.ini", "./data.txt"},
        // The report and the job would replace each other.
        {"--check", "--report", "job.prn", "-o", "./job.prn", "./layout.ini", "./data.txt"},
        {"--check", "--report", fixture.dir / "job.prn", "-o", "job.prn", "./layout.ini",
         "./data.txt"},
        {"--check", "--report", "-", "-o", "-", "./layout.ini", "./data.txt"},
    };
    for (const auto& args : mistakes) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        EXPECT_EQ(RunQuern(args, fixture.dir.Path()).status, 2);
        EXPECT_FALSE(fs::exists(fixture.dir / "job.prn"));
    }
}

// A Data Matrix whose data is empty (its file holds only an ESC) stands right before an RFID
// write: the check reports the empty symbol and shows the write's codes nowhere.
TEST(Check, AnEmptySymbolBeforeAnRfidWriteShowsNoCode) {
    TempDir dir;
    dir.Write("layout.ini",
              "[Printer]\nDevice=NR-Test\nWidth=50\nHeight=30\n\n"
              "[M2]\nHorizontal=25\nVertical=5\nFileName=1\nTEXT=\"./dm.txt\"\n\n"
              "[U1]\nEPC=1,8\nTID=9,4\nAccessCode=13,8\n");
    dir.Write("dm.txt", "\x1B");
    dir.Write("data.txt", "3034257BT001C0DE1234\n");
    const RunResult r =
        RunQuern({"--check", "--report", "report.jsonl", "./layout.ini", "./data.txt"}, dir.Path(),
                 kEnglish);
    EXPECT_NE(r.out.find("[M2] Data Matrix: the symbol cannot be drawn: no data (decode)"),
              std::string::npos)
        << r.out << r.err;
    const std::string report = ReadFile(dir / "report.jsonl");
    EXPECT_NE(report.find("\"code\":\"decode\""), std::string::npos) << report;
    for (const std::string& shown : {r.out, r.err, report}) {
        for (const char* secret : {"C0DE1234", "T001"})
            EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace quern::test
