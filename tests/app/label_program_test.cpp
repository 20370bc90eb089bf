// A label body made into a program gives the job the general way gives, byte for byte, and
// the same error: every fixture and example job, and a table of records at the edges of what
// the program vouches for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/job_runner.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/run.h"

namespace quern {
namespace {

namespace fs = std::filesystem;

// What a job gives: its bytes, or the error that stopped it.
struct Outcome {
    std::string bytes;
    std::string error;  // code and text, empty when the job ran
};

struct Input {
    std::string layoutFile;
    std::string dataFile;
    std::string folder;  // where the layout's files are looked up
    int dpi = 0;
};

Outcome RunJob(const Input& in, bool programs) {
    LabelEnvironment env;
    env.dpi = in.dpi;
    env.programFolder = in.folder + "/";
    JobRunner job(env);
    job.labelPrograms = programs;
    test::MemorySink sink;
    Outcome out;
    try {
        job.commands.layout.LoadFromIni(in.layoutFile);
        job.dataFileName = in.dataFile;
        job.Run(sink);
    } catch (const QuernError& e) {
        out.error = std::string(e.Code()) + ": " + e.what();
    }
    for (const std::string& w : sink.writes)
        out.bytes += w;
    return out;
}

// Both ways, at two resolutions; the label given names the case in a failure.
void ExpectSameJob(Input in, const std::string& what) {
    for (const int dpi : {203, 300}) {
        SCOPED_TRACE(what + " at " + std::to_string(dpi) + " dpi");
        in.dpi = dpi;
        const Outcome general = RunJob(in, false);
        const Outcome program = RunJob(in, true);
        EXPECT_EQ(general.error, program.error);
        EXPECT_BYTES(general.bytes, program.bytes);
    }
}

TEST(LabelProgram, FixtureAndExampleJobsAreTheSameBytes) {
    std::vector<Input> inputs;
    const fs::path fixtures(QUERN_FIXTURES);
    for (const auto& entry : fs::directory_iterator(fixtures / "e2e")) {
        const fs::path dir = entry.path();
        if (fs::exists(dir / "layout.ini") && fs::exists(dir / "data.txt"))
            inputs.push_back({dir / "layout.ini", dir / "data.txt", dir});
    }
    for (const fs::path& dir : {fixtures / "compare", fs::path(QUERN_SOURCE_DIR) / "examples"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            fs::path data = entry.path();
            data.replace_extension(".txt");
            if (entry.path().extension() == ".ini" && fs::exists(data))
                inputs.push_back({entry.path(), data, dir});
        }
    }
    ASSERT_GT(inputs.size(), 10u);
    for (const Input& in : inputs)
        ExpectSameJob(in, in.layoutFile);
}

// Fixed-length records of 32 bytes: id (1-10), name (11-20), city (21-30), quantity (31-32).
const std::string kLayout =
    "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=60\nQtyFixed=0\nQtyStart=31\nQtyLength=2\n"
    "[L1]\nHorizontal=2\nVertical=2\nHThickness=3\nHLength=90\n"
    "[I1]\nHorizontal=5\nVertical=5\nFont=M\nText=11,10\n"
    "[V1]\nHorizontal=5\nVertical=15\nFontWidth=4\nFontHeight=4\nText=21,10\nValueType=B\n"
    "[B1]\nHorizontal=5\nVertical=25\nBARCODE=G\nHEIGHT=10\nText=1,10\n"
    "[B2]\nHorizontal=5\nVertical=40\nBARCODE=G\nHEIGHT=10\nText=21,10\nValueType=A\n"
    "[R1]\nHorizontal=1\nVertical=1\nWidth=20\nHeight=5\n";

TEST(LabelProgram, EdgeRecordsAreTheSameBytes) {
    const std::string esc(1, '\x1B');
    const std::string records[] = {
        "P000000001Ada Lovel London    01",
        "P000000003Ada Lovel London    0" + esc,  // ESC outside every field
        "P00000\x81"
        "004Ada Lovel London    01",            // no Code 128 text: the symbol is left off
        "P0000\x7F>005Ada Lovel Lon>on    02",  // Code 128 bytes written as codes
        "P000000006          London    03",     // a blank resident-font text
        "          Blank Id  London    01",     // a blank symbol
        "P000000008Ada Lovel 7         01",     // a symbol of one character
        "P000000009Ada Lov",                    // shorter than the fields
        "",
        "P000000010Ada Lovel London      ",  // blank quantity
        "P000000011Ada Lovel London    ab",  // quantity that is no number
        "P000000012Ada Lovel London     5",
        "P000000013Ada Lovel London    99",
        "P000000014Ada Lovel London    00",
        "1234567890Ada Lovel 1234567890-1",       // digits only; a negative quantity
        "P000000015\xC4\xE3 Lovel London    01",  // bytes beyond Code 128 in a text only
        "P000000016Ada Lovel London    01\x1A",
        "P000000002" + esc + "da Lovel London    01",  // ESC in a text: the job stops here
    };
    struct Layout {
        const char* what;
        std::string keys;  // added to [Printer]
    };
    const Layout layouts[] = {
        {"plain", ""},
        {"cut after the last label", "Cutter=-1\n"},
        {"cut every second label, mode 1", "Cutter=2\nCutMode=1\n"},
        {"a quantity of three digits", "QtyLength=3\nQtyStart=30\n"},
        {"a fixed quantity", "QtyFixed=120\n"},
        {"job split", "JobSplit=2\n"},
    };
    test::TempDir dir;
    std::string all;
    for (const std::string& r : records)
        all += r + "\r\n";
    const struct {
        const char* what;
        std::string data;
    } files[] = {
        {"CR LF", all},
        {"CR alone, no break at the end", all.substr(0, all.size() - 2)},
        {"LF alone",
         [&] {
             std::string lf = all;
             std::erase(lf, '\r');
             return lf;
         }()},
    };
    for (const Layout& l : layouts) {
        std::string text = kLayout;
        text.insert(text.find("[L1]"), l.keys);
        const std::string layoutFile = dir.Write("layout.ini", text);
        for (const auto& f : files) {
            const std::string dataFile = dir.Write("data.txt", f.data);
            ExpectSameJob({layoutFile, dataFile, dir.Path()}, std::string(l.what) + ", " + f.what);
        }
    }
    // Each record alone after a first label (which is always built the general way).
    const std::string layoutFile = dir.Write("layout.ini", kLayout);
    for (const std::string& r : records) {
        const std::string dataFile = dir.Write("data.txt", records[0] + "\r\n" + r + "\r\n");
        ExpectSameJob({layoutFile, dataFile, dir.Path()}, test::Readable(r));
    }
}

TEST(LabelProgram, MadeOnlyWhenEveryObjectAllowsIt) {
    const struct {
        const char* what;
        std::string layout;
        bool program;
    } cases[] = {
        {"fixed-length text and Code 128", kLayout, true},
        {"delimited records", "[Printer]\nFormat=Delimited\n[V1]\nText=F001\n", false},
        {"a symbology other than Code 128", "[Printer]\n[B1]\nBARCODE=A\nText=1,10\n", false},
        {"a text of two fields", "[Printer]\n[V1]\nText=1,5,11,5\n", false},
        {"a position that cannot be sent", "[Printer]\n[V1]\nHorizontal=9999\nText=1,5\n", false},
        {"an image", "[Printer]\n[G1]\nFileName=\"logo.bmp\"\n", false},
    };
    for (const auto& c : cases) {
        JobRunner job(LabelEnvironment{});
        job.commands.layout.LoadFromText(c.layout);
        EXPECT_EQ(job.commands.Program() != nullptr, c.program) << c.what;
    }
}

}  // namespace
}  // namespace quern
