// The job as readable text: --dump-job on a job of every command kind, --dump of a layout
// run, and the RFID secrets that must never show.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/bytes.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

// Splits at LF only, so a CR would stay in its line and fail a comparison. The LF that ends the
// text adds no empty last entry, while an empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(JobDump, ListsEveryCommandOnALineOfItsOwn) {
    struct Case {
        const char* command;  // readable bytes
        const char* shown;    // the whole line, less its indent
    };
    // Rows are appended to one label in this order, and the order matters: <ESC>DN reads as QR
    // Code data after the <ESC>2D30 of row 13 and as MicroPDF417 data after the <ESC>2D12 of row
    // 16. Its four digits count the data bytes, so in row 14 the five bytes Q, R, ESC, 4, 2 are
    // all data and the ESC starts no command. Positions count from 1 and sizes do not: H0041 is 41
    // - 1 = 40 dots, at 8 dots a millimetre 5.00 mm, but a height of 100 is 100 dots. In row 20,
    // 001 by 002 gives 8x16 dots in 16 bytes, and 8 + 4 + 1 = 13 set bits of 128 are 10.2%.
    const Case cases[] = {
        /*  0 */ {"<ESC>%1", "<ESC>%1 direction: turned 90° anticlockwise"},
        /*  1 */ {"<ESC>H0041", "<ESC>H0041 across 40 dots (5.00 mm)"},
        /*  2 */ {"<ESC>V0161", "<ESC>V0161 down 160 dots (20.00 mm)"},
        /*  3 */ {"<ESC>L0203", "<ESC>L0203 character magnification (across, down)"},
        /*  4 */ {"<ESC>P02", "<ESC>P02 character pitch"},
        /*  5 */ {"<ESC>XMPrice 12", "<ESC>XM text in resident font XM: \"Price 12\""},
        /*  6 */
        {"<ESC>$A,16,24,0<CR>",
         "<ESC>$A,16,24,0<x0D> outline-font settings (spacing, width, height)"},
        /*  7 */ {"<ESC>$=Outline", "<ESC>$= outline-font text \"Outline\""},
        /*  8 */ {"<ESC>RDA00,016,016,Raster", "<ESC>RDA00,016,016, raster-font text \"Raster\""},
        /*  9 */
        {"<ESC>BG02100>HAB>C1234",
         "<ESC>BG02100 barcode Code 128, module 2 dots, height 100 dots (12.50 mm), "
         "data \">HAB>C1234\""},
        /* 10 */
        {"<ESC>BT102050205<CR><LF>",
         "<ESC>BT102050205<x0D><x0A> variable-ratio barcode settings (narrow space, "
         "wide space, narrow bar, wide bar)"},
        /* 11 */
        {"<ESC>BW02100*VAR*",
         "<ESC>BW02100 variable-ratio barcode, height 100 dots (12.50 mm), data "
         "\"*VAR*\""},
        /* 12 */
        {"<ESC>EU0103000112345678901",
         "<ESC>EU010300 GS1 DataBar omnidirectional, module 3 dots, data "
         "\"0112345678901\""},
        /* 13 */
        {"<ESC>2D30,M,04,C,1<CR><LF>",
         "<ESC>2D30,M,04,C,1<x0D><x0A> QR Code settings (error level, module dots, "
         "data type, connection)"},
        /* 14 */ {"<ESC>DN0005,QR<ESC>42", "<ESC>DN QR Code data \"QR<ESC>42\""},
        /* 15 */
        {"<ESC>BK0309204000005PDF41",
         "<ESC>BK0309204000005 PDF417: module 3 dots, row 9 dots, security 2, data "
         "\"PDF41\""},
        /* 16 */
        {"<ESC>2D12,3,7,2,14",
         "<ESC>2D12,3,7,2,14 MicroPDF417 settings (module dots, row dots, columns, "
         "size)"},
        /* 17 */ {"<ESC>DN0005,MICRO", "<ESC>DN MicroPDF417 data \"MICRO\""},
        /* 18 */ {"<ESC>BX05050808000000001", "<ESC>BX05050808000000001 Data Matrix settings"},
        /* 19 */ {"<ESC>DCMatrix", "<ESC>DC Data Matrix data \"Matrix\""},
        /* 20 */
        {"<ESC>GB001002<xFF><x00><x0F><x00><x00><x00><x00><x00><x00><x00><x00><x00>"
         "<x00><x00><x00><x01>",
         "<ESC>GB001002 graphic 8x16 dots, 16 bytes, ink 10.2%, checksum c07887aa"},
        /* 21 */
        {"<ESC>FW0203V0100H0200", "<ESC>FW0203V0100H0200 line or box (thickness, length in dots)"},
        /* 22 */ {"<ESC>(0100,0050", "<ESC>(0100,0050 reverse area (width, height in dots)"},
        /* 23 */ {"<ESC>WDH0001V0001X0010Y0010", "<ESC>WDH0001V0001X0010Y0010 copy area"},
        /* 24 */
        {"<ESC>IP0e:z,d:3034257B,i:T001,i:C0DE1234,k:DEADBEEF;",
         "<ESC>IP0 RFID tag write: EPC \"3034257B\", 3 more elements ****"},
        /* 25 */ {"<ESC>~A0001", "<ESC>~A0001 printer setting"},
        /* 26 */ {"<ESC>Q2", "<ESC>Q2 quantity 2"},
    };
    // Two frames: the first, with only <ESC>AR and the label size, is to be listed under
    // "settings" and not counted as a label. The second stays open here so that all the rows fall
    // into label 1.
    std::string job = Bytes("<NUL><NUL><ESC>A<ESC>AR<ESC>A104800800<ESC>Z<NUL><NUL><ESC>A");
    for (const Case& c : cases)
        job += Bytes(c.command);
    job += Bytes("<ESC>Z");
    TempDir dir;
    const RunResult r = RunQuern({"--dump-job", dir.Write("job.prn", job)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> want = {
        "settings",
        "  <ESC>AR printer setting",
        "  <ESC>A104800800 label size: height 480 dots (60.00 mm), width 800 dots (100.00 mm)",
        "label 1",
    };
    // The two spaces are the indent that the table leaves out.
    for (const Case& c : cases)
        want.push_back(std::string("  ") + c.shown);
    want.push_back("end of job: 1 label");
    // Comparing the whole list also catches an extra line, a lost one or a changed order, which
    // searches for single lines would let through.
    EXPECT_EQ(Lines(r.out), want);
}

// A file that holds no label frame where a job has its first one is not a job: refused
// before a line is written, unless --force. "-" reads standard input, for the dump and the
// preview alike.
TEST(JobDump, AFileThatIsNoJobIsRefusedUnlessForced) {
    TempDir dir;
    // A settings frame and one label, so an accepted file must end with a count of 1.
    const std::string job = Bytes("<NUL><NUL><ESC>A<ESC>A104800800<ESC>Z<ESC>A<ESC>Q1<ESC>Z");
    struct Case {
        const char* what;
        std::string bytes;
        bool job;
    };
    // The search for a frame has a limit: 128 KiB of 'x' put the frame at byte 131072, beyond the
    // first 65536, and the file is refused although a whole job follows. Eleven bytes of text
    // before the same job leave it within reach.
    const Case cases[] = {
        {"a text file", "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000::/home/user:/bin/sh\n",
         false},
        {"an empty file", "", false},
        {"an ESC without a frame", Bytes("text<ESC>Q1 more text"), false},
        {"a frame only after the first 64 KiB", std::string(128 << 10, 'x') + job, false},
        {"a job", job, true},
        {"a job after text", "some words " + job, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("file", c.bytes);
        const RunResult r = RunQuern({"--dump-job", path});
        if (c.job) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("end of job: 1 label"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.status, 1);
            // Standard output must stay empty on refusal, so that a reader of the dump never gets
            // half a listing; the path goes to the error text.
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("\"" + path + "\""), std::string::npos) << r.err;
        }
        // The flag must do no harm to a real job either, so every case runs with it.
        const RunResult forced = RunQuern({"--dump-job", path, "--force"});
        EXPECT_EQ(forced.status, 0) << forced.err;
        // An empty file has nothing to list, so only its exit status is checked.
        if (!c.bytes.empty()) {
            EXPECT_NE(forced.out, "");
        }
    }
    // --force does not go with --dump: status 2 marks wrong usage, apart from the 1 of a refused
    // file. The data file named here is the one the last case left in the folder.
    EXPECT_EQ(
        RunQuern({"--force", "--dump", dir.Write("lay.ini", "[Printer]\n"), dir / "file"}).status,
        2);

    const std::string file = dir.Write("job.prn", job);
    const RunResult fromFile = RunQuern({"--dump-job", file});
    // The single quotes keep a binary path with spaces in one piece, and the relative job.prn is
    // found because the shell runs in the temporary folder.
    const RunResult fromInput = RunProgram(
        "/bin/sh", {"-c", "'" + std::string(QUERN_BINARY) + "' --dump-job - <job.prn"}, dir.Path());
    ASSERT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
    // Here the input is a pipe, which cannot be rewound, so the check for a frame must not lose
    // the bytes it has looked at.
    const RunResult previewed = RunProgram(
        "/bin/sh", {"-c", "cat job.prn | '" + std::string(QUERN_BINARY) + "' --preview-job - pv"},
        dir.Path());
    ASSERT_EQ(previewed.status, 0) << previewed.err;
    EXPECT_TRUE(fs::exists(dir / "pv/index.html"));
    EXPECT_TRUE(fs::exists(dir / "pv/label-00001.png"));
}

// The RFID fixture's access code and TID must not show however the layout composes them.
TEST(JobDump, LayoutRunHeadsEachLabelWithItsLineAndHidesRfidSecrets) {
    TempDir dir;
    // Working on a copy keeps whatever the run writes out of the fixtures and lets the last check
    // look for job.prn in a folder of its own.
    fs::copy(fs::path(QUERN_FIXTURES) / "e2e" / "twod_rfid", dir.Path(),
             fs::copy_options::recursive);
    const RunResult r = RunQuern({"--dump", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    // The LF in the search text makes sure that nothing follows the line number in the heading.
    EXPECT_NE(r.out.find("label 1 (line 1)\n"), std::string::npos);
    EXPECT_NE(r.out.find("label 2 (line 2)\n"), std::string::npos);
    EXPECT_NE(r.out.find("RFID tag write: EPC \"3034257B\", 2 more elements ****"),
              std::string::npos)
        << r.out;
    // The whole output is searched, since a value hidden in the RFID line could still show in
    // another one.
    for (const char* secret : {"C0DE1234", "T001"})
        EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    // A dump only shows the job; it must not leave the job file behind.
    EXPECT_FALSE(fs::exists(dir / "job.prn"));
}

}  // namespace
}  // namespace quern::test
