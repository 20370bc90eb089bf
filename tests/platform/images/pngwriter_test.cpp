// The PNG writer's files, read back by libpng: every colour type the writer takes, pictures of
// more compressed data than one chunk, and one compressor kept over pictures of every kind.
#include "platform/images/pngwriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/run.h"

namespace quern {
namespace {

// The file's pixels as libpng gives them, three bytes a pixel; empty when it cannot be read.
std::vector<std::uint8_t> RgbOf(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

struct Picture {
    const char* what;
    PngColour colour;
    int width, height;
    bool noisy;  // random bytes: more compressed data than one chunk of the file
};

// Rows as the writer takes them, and the RGB pixels they stand for.
struct Rows {
    std::vector<std::vector<std::uint8_t>> stored;
    std::vector<std::uint8_t> rgb;
};

Rows MakeRows(const Picture& p, const PngGreys& greys) {
    std::mt19937 random(7);
    Rows rows;
    const int perPixel = p.colour == PngColour::Rgb ? 3 : 1;
    const int bits = p.colour == PngColour::Mono ? 1 : p.colour == PngColour::Grey4 ? 2 : 8;
    const std::size_t bytes = (static_cast<std::size_t>(p.width) * perPixel * bits + 7) / 8;
    for (int y = 0; y < p.height; ++y) {
        std::vector<std::uint8_t> row(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            // Flat rows with a few marks (runs of every length, and rows that repeat the one
            // above from some place on), or noise.
            row[i] = p.noisy ? static_cast<std::uint8_t>(random())
                     : (i + static_cast<std::size_t>(y)) % 7 == 0 ||
                             (y % 3 == 0 && i < static_cast<std::size_t>(y) * 37 % 600)
                         ? 0x5A
                         : 0xFF;
        }
        // Bits past the last pixel are padding: the file may say anything there.
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t level[3];
            if (p.colour == PngColour::Rgb) {
                for (int c = 0; c < 3; ++c)
                    level[c] = row[static_cast<std::size_t>(3 * x + c)];
            } else {
                const int bit = x * bits;
                const int v = (row[static_cast<std::size_t>(bit / 8)] >> (8 - bits - bit % 8)) &
                              ((1 << bits) - 1);
                const std::uint8_t grey = p.colour == PngColour::Mono ? (v != 0 ? 0xFF : 0x00)
                                          : p.colour == PngColour::Grey4
                                              ? greys[v]
                                              : static_cast<std::uint8_t>(v);
                level[0] = level[1] = level[2] = grey;
            }
            rows.rgb.insert(rows.rgb.end(), level, level + 3);
        }
        rows.stored.push_back(std::move(row));
    }
    return rows;
}

TEST(PngWriter, PicturesOfEveryColourReadBackPixelForPixel) {
    const Picture pictures[] = {
        {"mono, not a whole byte across", PngColour::Mono, 13, 5, false},
        {"grey", PngColour::Grey, 37, 11, false},
        {"four greys, not a whole byte across", PngColour::Grey4, 19, 9, false},
        {"RGB", PngColour::Rgb, 21, 8, false},
        {"mono, a large label", PngColour::Mono, 1200, 800, false},
        {"RGB noise, many chunks", PngColour::Rgb, 700, 400, true},
        {"four greys noise", PngColour::Grey4, 1500, 900, true},
        {"one pixel", PngColour::Grey, 1, 1, false},
        {"mono, one pixel across", PngColour::Mono, 1, 300, false},
        {"RGB rows longer than the compressor's window", PngColour::Rgb, 11000, 4, false},
        {"mono noise, rows longer than a batch", PngColour::Mono, 600000, 3, true},
    };
    const PngGreys greys = {0x00, 0x80, 0xD8, 0xFF};
    test::TempDir dir;
    // Each picture by itself, then all through one encoder, in turn and again.
    PngEncoder kept;
    for (int pass = 0; pass < 3; ++pass) {
        for (const Picture& p : pictures) {
            SCOPED_TRACE(std::string(p.what) + ", pass " + std::to_string(pass));
            const Rows rows = MakeRows(p, greys);
            const std::string path = dir / "p.png";
            WritePng(
                path, p.width, p.height, p.colour,
                [&](int y, std::uint8_t* row) {
                    const auto& from = rows.stored[static_cast<std::size_t>(y)];
                    std::copy(from.begin(), from.end(), row);
                },
                greys, pass == 0 ? nullptr : &kept);
            int width = 0, height = 0;
            const std::vector<std::uint8_t> rgb = RgbOf(path, width, height);
            EXPECT_EQ(width, p.width);
            EXPECT_EQ(height, p.height);
            EXPECT_TRUE(rgb == rows.rgb);
        }
    }
}

}  // namespace
}  // namespace quern
