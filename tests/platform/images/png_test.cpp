/*
 * Writes bitmaps as PNG files into a temporary folder and checks the dots, the file names and the
 * error text. ReadPng decodes through libpng, not the code under test, and gives an empty bitmap
 * on failure, so an unreadable file fails the comparison.
 */
#include "platform/images/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/error.h"
#include "support/run.h"

namespace quern {
namespace {

// The picture read back with libpng, any format, as black (grey below 128) and white.
MonoBitmap ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set between the two calls: the first fills in the file's own format, and PNG_IMAGE_SIZE and
    // the second go by this one, a byte a pixel.
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr))
        return {};
    MonoBitmap out(static_cast<int>(image.width), static_cast<int>(image.height));
    for (int y = 0; y < out.Height(); ++y) {
        for (int x = 0; x < out.Width(); ++x)
            out.SetPixel(x, y, grey[static_cast<std::size_t>(y) * image.width + x] < 128);
    }
    return out;
}

TEST(WritePng, PicturesReadBackDotForDot) {
    test::TempDir dir;
    MonoBitmap image(13, 5);  // not a whole number of bytes across
    image.SetPixel(0, 0, true);
    image.SetPixel(12, 4, true);
    image.FillRect(3, 1, 7, 2, true);
    WritePng(image, dir / "a.png");
    EXPECT_TRUE(image == ReadPng(dir / "a.png"));

    // A bitmap without dots still gives a readable file, of one white dot.
    WritePng(MonoBitmap(), dir / "empty.png");
    EXPECT_TRUE(MonoBitmap(1, 1) == ReadPng(dir / "empty.png"));
}

TEST(WritePng, DebugPicturesAreNamedAfterTheObjectWithoutLeavingTheFolder) {
    test::TempDir dir;
    const MonoBitmap image(8, 8);
    WriteDebugPng(image, dir.Path(), "T1", 1);
    // Dots, slash and space each become an underscore, so "../C 2" gives "___C_2"; 12 is padded to
    // 0012.
    WriteDebugPng(image, dir.Path() + "/", "../C 2", 12);
    EXPECT_TRUE(std::filesystem::exists(dir / "T1-0001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "___C_2-0012.png"));

    try {
        WritePng(image, dir / "missing/a.png");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_EQ("寫入失敗 " + dir / "missing/a.png" + ": No such file or directory", e.what());
    }
}

}  // namespace
}  // namespace quern
