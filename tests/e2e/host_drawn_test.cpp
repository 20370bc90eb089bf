// End-to-end: TrueType texts and a drawn EAN-13 symbol over three records, through the quern
// binary. Font rendering differs between FreeType versions, so the job is read back rather
// than compared byte for byte: every graphic command must parse, its data must end where the
// next command begins, and the symbols must decode.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/graphics.h"
#include "support/messages.h"
#include "support/run.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;

// Texts are Big5: "蘋果" (apple), "香蕉" (banana), "櫻桃" (cherry), "商品" (goods).
const std::string kLayout =
    "[Printer]\r\n"
    "Device=NR-Test\r\n"
    "Width=60\r\n"
    "Height=40\r\n"
    "Format=Delimited\r\n"
    "DelimitedChar=,\r\n"
    "[T1]\r\n"
    "Horizontal=2\r\n"
    "Vertical=2\r\n"
    "FONTNAME=arial\r\n"
    "FONTSIZE=12\r\n"
    "TEXT=F1\r\n"
    "[T2]\r\n"
    "Horizontal=2\r\n"
    "Vertical=10\r\n"
    "FONTNAME=\xb2\xd3\xa9\xfa\xc5\xe9\r\n"
    "FONTSIZE=9\r\n"
    "FONTBOLD=7\r\n"
    "TEXT=\"\xb0\xd3\xab\x7e Goods\"\r\n"
    "[C1]\r\n"
    "Horizontal=2\r\n"
    "Vertical=18\r\n"
    "Width=23.75\r\n"
    "Height=12\r\n"
    "Desceder=2\r\n"
    "TEXT=F2\r\n";

const std::string kData =
    "\"Apple \xc4\xab\xaa\x47\",590123412345\r\n"
    "\"Banana \xad\xbb\xbf\xbc\",400638133393\r\n"
    "\"Cherry \xc4\xe5\xae\xe7\",9780201379624\r\n";

TEST(HostDrawnEndToEnd, TextsAndSymbolsParseAndDecode) {
    TempDir work, pictures;
    work.Write("layout.ini", kLayout);
    work.Write("data.txt", kData);
    const RunResult r = RunQuern({"--output", work / "job.prn", "./layout.ini", "./data.txt"},
                                 work.Path(), {"QUERN_DEBUG_PNG_DIR=" + pictures.Path()});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(test::IsSuccessLine(r.err, 3, work / "job.prn"));
    const std::string job = ReadFile(work / "job.prn");

    const std::vector<Placement> placements = ParsePlacements(job);
    ASSERT_EQ(9u, placements.size());
    const char* const wantDigits[] = {"5901234123457", "4006381333931", "9780201379624"};
    for (std::size_t label = 0; label < 3; ++label) {
        SCOPED_TRACE(label);
        const Placement& name = placements[3 * label];
        const Placement& fixed = placements[3 * label + 1];
        const Placement& ean = placements[3 * label + 2];
        EXPECT_EQ(0, name.rotation);
        EXPECT_EQ(18, name.h);  // 2 mm: 16 dots, plus 1, plus 1
        EXPECT_EQ(17, name.v);
        EXPECT_EQ(81, fixed.v);
        EXPECT_EQ(145, ean.v);
        EXPECT_EQ(40, name.image.Height());  // 24 points: 32-dot characters, a 36-dot cell
        EXPECT_GT(FindInk(name.image).count, 200);
        EXPECT_GT(FindInk(fixed.image).count, 100);
        EXPECT_EQ(wantDigits[label], ReadEan13(ean.image));
    }
    // Each label's texts differ; the fixed one is the same on every label.
    EXPECT_FALSE(placements[0].image == placements[3].image);
    EXPECT_TRUE(placements[1].image == placements[4].image);
    EXPECT_TRUE(placements[1].image == placements[7].image);

    // Every graphic's data ends where the next command starts: the next placement, or the
    // label tail (ESC 0x00 "0" ESC "Q" here) and ESC "Z".
    std::size_t pos = 0;
    for (const Placement& p : placements) {
        pos = job.find("\x1B%0\x1BH", pos);
        ASSERT_NE(std::string::npos, pos);
        pos += 3 + 6 + 6 + 9 + p.dataLength;
        ASSERT_LT(pos + 1, job.size());
        EXPECT_EQ('\x1B', job[pos]);
        EXPECT_TRUE(job[pos + 1] == '%' || job[pos + 1] == '\0') << int(job[pos + 1]);
    }
    EXPECT_EQ("\x1BZ", job.substr(job.size() - 2));

    // A picture of every drawing: the varying text and the symbol on each label, the fixed
    // text once.
    for (const char* name :
         {"T1-0001", "T1-0002", "T1-0003", "T2-0001", "C1-0001", "C1-0002", "C1-0003"}) {
        EXPECT_TRUE(fs::exists(pictures / (std::string(name) + ".png"))) << name;
    }
    EXPECT_FALSE(fs::exists(pictures / "T2-0002.png"));
}

}  // namespace
}  // namespace quern::test
