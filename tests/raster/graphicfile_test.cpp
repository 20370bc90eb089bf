/*
 * Tests the way from a graphic file to a bitmap: unpacking PCX runs, placing the bits in rows,
 * refusing sizes beyond the caps, and turning colours to grey. Most PCX files are built by
 * MonoPCX, whose header the size tests then overwrite to claim far more than the file holds. Files
 * go through a temporary directory because the loader takes a path.
 */
#include "raster/graphicfile.h"

#include <gtest/gtest.h>

#include "platform/error.h"

#include "support/bytes.h"
#include "support/pixels.h"
#include "support/run.h"

namespace quern::test {
namespace {

TEST(DecodePCXRuns, RunsAndPlainBytes) {
    struct Case {
        const char* what;
        const char* input;
        std::size_t n;
        const char* want;
    };
    // A byte from C0 up is a run marker: its low six bits are the count and the next byte is the
    // value, so C3 07 gives three times 07 while BF is still plain. FF asks for 63 bytes but is
    // cut to the two missing. C0 uses up its value byte without output. When the data ends early
    // the result is shorter than n and is not filled up.
    const Case cases[] = {
        {"plain bytes", "<x01><x02><xBF>", 3, "<x01><x02><xBF>"},
        {"a run", "<xC3><x07><x01>", 4, "<x07><x07><x07><x01>"},
        {"C0 starts a run of none", "<xC0><x55><x01>", 1, "<x01>"},
        {"a run cut to what is missing", "<x01><xFF><x09><x02>", 3, "<x01><x09><x09>"},
        {"bytes after a full output are ignored", "<x01><x02><x03>", 2, "<x01><x02>"},
        {"data ending early", "<xC2><x05>", 4, "<x05><x05>"},
        {"a run marker as the last byte", "<x01><xC5>", 4, "<x01>"},
        {"a run of zero bytes", "<xC4><NUL>", 4, "<NUL><NUL><NUL><NUL>"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // Both sides are written in the <xNN> notation and expanded here, so a zero byte can stand
        // in a plain C string.
        EXPECT_BYTES(Bytes(c.want), DecodePCXRuns(Bytes(c.input), c.n));
    }
}

// A one-plane PCX file: 16 × 4 dots unless told, the given bytes per line and data.
std::string MonoPCX(int bytesPerLine, const std::string& data, int width = 16, int height = 4) {
    // The header stores the last column and row, hence the - 1, and only their low bytes are set,
    // which limits width and height to 256. Bytes 65 and 66 are the number of planes and the bytes
    // per line.
    std::string header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 1;
    header[8] = static_cast<char>(width - 1);
    header[10] = static_cast<char>(height - 1);
    header[65] = 1;
    header[66] = static_cast<char>(bytesPerLine);
    return header + data;
}

TEST(LoadMonochromePCX, TakesBitsAsTheyStand) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string file;
        Grid want;
    };
    // In the first file 0F F0 gives four black, eight white and four black dots. F0 would read as
    // a run marker, so it is stored as a run of one, C1 F0. In the second, each line of three
    // bytes gives two to the row and drops the third; without that, row 1 would begin with the
    // padding of row 0.
    const Case cases[] = {
        {"a bit 1 is white; rows the data does not reach stay white",
         MonoPCX(2, Bytes("<x0F><xC1><xF0><xC2><x00>")),
         {"####........####", "################", "................", "................"}},
        {"lines longer than the row: the padding is skipped",
         MonoPCX(3, Bytes("<x00><xC1><xFF><x00><xC1><xFF><xC2><x00>")),
         {"########........", "........########", "................", "................"}},
        {"lines shorter than the row leave the rest white",
         MonoPCX(1, Bytes("<x00><x00>")),
         {"########........", "########........", "................", "................"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const std::string diff =
            DescribeGridDifference(c.want, GridOf(LoadMonochromePCX(dir.Write("t.pcx", c.file))));
        EXPECT_TRUE(diff.empty()) << diff;
    }
}

TEST(LoadMonochromePCX, HeaderSizesAreBounded) {
    TempDir dir;
    // 65536 × 65536 dots would take 512 MiB.
    std::string huge = MonoPCX(2, "");
    // Sets the last column and the last row to 65535. Each side is then just at the cap, but the
    // area is 2^32 dots.
    huge.replace(8, 4, "\xFF\xFF\xFF\xFF");
    try {
        LoadMonochromePCX(dir.Write("huge.pcx", huge));
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ(std::string(e.what()), "圖檔 \"" + (dir / "huge.pcx") +
                                             "\" 過大: 寬 65536 點、高 65536 點 (每邊最多 65536 "
                                             "點，全圖最多 268435456 點)");
    }
    // Lines of 65535 bytes on 65536 rows of 16 dots (4 GiB of lines): only the rows' own
    // bytes are kept.
    std::string longLines = MonoPCX(0, Bytes("<x0F><xC1><xF0>"));
    // 16 x 65536 dots are within the caps, so this file has to load in spite of its line length.
    longLines.replace(10, 2, "\xFF\xFF");
    longLines.replace(66, 2, "\xFF\xFF");
    const MonoBitmap picture = LoadMonochromePCX(dir.Write("long.pcx", longLines));
    // Stops the test here if rows are missing, since the first two are copied out below.
    ASSERT_EQ(picture.Height(), 65536);
    const Grid want = {"####........####", "................"};
    const Grid got = GridOf(picture);
    const std::string diff = DescribeGridDifference(want, Grid(got.begin(), got.begin() + 2));
    EXPECT_TRUE(diff.empty()) << diff;
}

// A size asked for that no label reaches is refused before the picture is allocated (the
// rounding to whole bytes would overflow first).
TEST(RenderGraphicFile, SizesBeyondTheCapsAreRefused) {
    const std::string file = QUERN_FIXTURES "/images/lines.pcx";
    struct Case {
        std::int32_t width, height;
    };
    // The first two break the cap on a side. 20000 x 20000 keeps both sides within it but has
    // 400000000 dots, above 268435456.
    for (const Case c : {Case{2147483647, 8}, Case{70000, 8}, Case{20000, 20000}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        try {
            RenderGraphicFile(file, {true, c.width, c.height, 0});
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            // The width is reported as asked for: 2147483647, not a multiple of 8.
            EXPECT_TRUE(std::string(e.what()).starts_with("圖檔 \"" + file + "\" 過大: 寬 " +
                                                          std::to_string(c.width) + " 點"))
                << e.what();
        }
    }
}

TEST(MakeGreyscale, WeighsRedGreenAndBlue) {
    // The values fit weights of 77, 151 and 28 out of 256 with the fraction dropped: pure blue is
    // 255 x 28 / 256 = 27.9, so 27. The fraction must go after adding, not for each channel, or
    // white would be 76 + 150 + 27 = 253. Greys such as 230 keep their value.
    const struct {
        Rgb in;
        std::uint8_t want;
    } cases[] = {{{255, 0, 0}, 76},      {{0, 255, 0}, 150},     {{0, 0, 255}, 27},
                 {{255, 255, 255}, 255}, {{230, 230, 230}, 230}, {{255, 240, 200}, 240}};
    for (const auto& c : cases) {
        ColorImage image(1, 1);
        image.SetPixel(0, 0, c.in);
        MakeGreyscale(image);
        EXPECT_EQ(image.Pixel(0, 0), (Rgb{c.want, c.want, c.want}))
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
    }
}

}  // namespace
}  // namespace quern::test
