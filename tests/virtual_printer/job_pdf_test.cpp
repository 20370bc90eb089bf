// The PDF of a job's pictures, read back by a PDF reader of its own (poppler's pdftoppm): every
// dot of every page at its place and shade, whatever kind of PNG the picture is.
#include "virtual_printer/job_pdf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/error.h"
#include "platform/images/pngwriter.h"
#include "support/pdf.h"
#include "support/run.h"

namespace quern::test {
namespace {

RenderedPage RenderPage(const std::string& pdf, int page, double dotsPerMm, const TempDir& dir) {
    return RenderPdfPage(dir.Write("job.pdf", pdf), page, dotsPerMm * 25.4);
}

TEST(JobPdf, EveryDotOfEveryPageIsWhereThePictureHasIt) {
    TempDir dir;
    // Picture 1: black and white, a dot pattern no scaling would keep. Picture 2: the four
    // greys of a picture whose print area reaches outside the label.
    const int w1 = 37, h1 = 21, w2 = 16, h2 = 9;
    const auto black = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
    WritePng(dir / "label-00001.png", w1, h1, PngColour::Mono, [&](int y, std::uint8_t* row) {
        std::memset(row, 0, (w1 + 7) / 8);
        for (int x = 0; x < w1; ++x) {
            if (!black(x, y))
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    });
    const PngGreys greys = {0x00, 0x80, 0xD8, 0xFF};
    WritePng(
        dir / "label-00002.png", w2, h2, PngColour::Grey4,
        [&](int y, std::uint8_t* row) {
            std::memset(row, 0, (w2 + 3) / 4);
            for (int x = 0; x < w2; ++x)
                row[x / 4] |= static_cast<std::uint8_t>(((x + y) % 4) << (6 - 2 * (x % 4)));
        },
        greys);
    const double dotsPerMm = 8;
    const std::string pdf = JobPdf({dir / "label-00001.png", dir / "label-00002.png"}, dotsPerMm);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");

    const RenderedPage page1 = RenderPage(pdf, 1, dotsPerMm, dir);
    ASSERT_EQ(page1.width, w1);
    ASSERT_EQ(page1.height, h1);
    const RenderedPage page2 = RenderPage(pdf, 2, dotsPerMm, dir);
    ASSERT_EQ(page2.width, w2);
    ASSERT_EQ(page2.height, h2);
    for (int y = 0; y < h1; ++y) {
        for (int x = 0; x < w1; ++x) {
            const auto v = page1.At(x, y);
            ASSERT_EQ(v, black(x, y) ? 0 : 255) << "page 1 dot " << x << "," << y;
        }
    }
    for (int y = 0; y < h2; ++y) {
        for (int x = 0; x < w2; ++x) {
            const auto v = page2.At(x, y);
            ASSERT_EQ(v, greys[(x + y) % 4]) << "page 2 dot " << x << "," << y;
        }
    }
}

TEST(JobPdf, NoPicturesGiveOneEmptyPageAndAnUnreadablePictureRaises) {
    TempDir dir;
    const RenderedPage empty = RenderPage(JobPdf({}, 8), 1, 8, dir);
    EXPECT_EQ(empty.width, 800);
    EXPECT_EQ(empty.height, 480);
    for (const std::string& bytes : {std::string("not a picture"), std::string()}) {
        const std::string path = dir.Write("bad.png", bytes);
        EXPECT_THROW(JobPdf({path}, 8), QuernError);
    }
    EXPECT_THROW(JobPdf({dir / "missing.png"}, 8), QuernError);
}

}  // namespace
}  // namespace quern::test
