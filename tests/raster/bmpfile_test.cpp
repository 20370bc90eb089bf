// BMP files the fixtures cannot give (RLE4, the RLE escapes, damaged headers), built byte by
// byte from the file format. Whole pictures from other libraries are in image_file_test.cpp.
#include "raster/bmpfile.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/bytes.h"

namespace quern::test {
namespace {

// Lowest byte first, as BMP stores its numbers. Bits above the low 16 are dropped, so 0x12345
// becomes the bytes 45 23.
std::string U16(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

std::string U32(std::uint32_t v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}

// A BMP file with a 40-byte header, the palette (blue, green, red, 0 per entry) and the data.
std::string Bmp(int width, int height, int bits, int compression, const std::string& palette,
                const std::string& data) {
    // The pixels start behind the 14-byte file header, the 40-byte info header and the palette:
    // with the four entries of kPalette at 14 + 40 + 16 = 70.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size());
    // A negative size passes the cast as two's complement, so -2 is written FE FF FF FF; a
    // negative height means rows stored top first. Nothing is checked here, which lets the tests
    // ask for contradictory headers.
    return "BM" + U32(offset + static_cast<std::uint32_t>(data.size())) + U32(0) + U32(offset) +
           U32(40) + U32(static_cast<std::uint32_t>(width)) +
           U32(static_cast<std::uint32_t>(height)) + U16(1) +
           U16(static_cast<std::uint32_t>(bits)) + U32(static_cast<std::uint32_t>(compression)) +
           U32(0) + U32(0) + U32(0) + U32(static_cast<std::uint32_t>(palette.size() / 4)) + U32(0) +
           palette + data;
}

// White, black, red, green.
const std::string kPalette =
    Bytes("<xFF><xFF><xFF><NUL><NUL><NUL><NUL><NUL><NUL><NUL><xFF><NUL><NUL><xFF><NUL><NUL>");

// The picture as letters: W white, K black, R red, G green, ? anything else.
std::vector<std::string> Letters(const AnyImage& picture) {
    const ColorImage image = ToColorImage(picture);
    std::vector<std::string> rows;
    for (int y = 0; y < image.Height(); ++y) {
        std::string row;
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb c = image.Pixel(x, y);
            row += c == kWhite           ? 'W'
                   : c == kBlack         ? 'K'
                   : c == Rgb{255, 0, 0} ? 'R'
                   : c == Rgb{0, 255, 0} ? 'G'
                                         : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ReadBMP, RunLengthPictures) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> want;  // top row first
    };
    // Rows are stored bottom first unless the height is negative. In the first picture 03 01 gives
    // KKK, 00 03 takes 02 01 02 literally (RKR) and skips a pad byte, and 00 00 ends the bottom
    // row. Then 00 02 02 00 moves two dots right, 01 01 draws one K and 00 01 ends the picture. In
    // the RLE4 picture 04 12 alternates the two halves of 12 into KRKR, and the literal 23 10
    // gives RGK with its last half unused. Dots the data does not reach come out white.
    const Case cases[] = {
        {"RLE8: runs, a padded literal group, end of line, a move, end of picture",
         Bmp(8, 2, 8, 1, kPalette,
             Bytes("<x03><x01><NUL><x03><x02><x01><x02><NUL><NUL><NUL>"
                   "<NUL><x02><x02><NUL><x01><x01><NUL><x01>")),
         {"WWKWWWWW", "KKKRKRWW"}},
        {"RLE4: alternating runs and a literal group",
         Bmp(8, 1, 4, 2, kPalette, Bytes("<x04><x12><NUL><x03><x23><x10><NUL><x01>")),
         {"KRKRRGKW"}},
        {"RLE8 ending without its end code, top-down",
         Bmp(4, -2, 8, 1, kPalette, Bytes("<x02><x03>")),
         {"GGWW", "WWWW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Letters(ReadBMP(c.file)), c.want);
    }
}

TEST(ReadBMP, RefusesDamagedFiles) {
    // Exactly the data of a 2 x 2 picture at 24 bits: 6 bytes a row, padded to 8, times two rows.
    // A third row would need 24 bytes, which is what "pixels past the end" relies on.
    const std::string pixels(16, '\0');
    struct Case {
        const char* what;
        std::string file;
    };
    // The first three rows damage a finished file: a new signature, a cut at byte 30 inside the 54
    // bytes of headers, and a new value in the header size field at offset 14. The others pass Bmp
    // values that contradict each other or that the reader does not take.
    const Case cases[] = {
        {"no BM", "XY" + Bmp(2, 2, 24, 0, "", pixels).substr(2)},
        {"header cut short", Bmp(2, 2, 24, 0, "", pixels).substr(0, 30)},
        {"unknown header size", Bmp(2, 2, 24, 0, "", pixels).replace(14, 4, U32(20))},
        {"2 bits a pixel", Bmp(2, 2, 2, 0, kPalette, pixels)},
        {"RLE8 with 4 bits a pixel", Bmp(2, 2, 4, 1, kPalette, pixels)},
        {"embedded JPEG", Bmp(2, 2, 24, 4, "", pixels)},
        {"pixels past the end", Bmp(2, 3, 24, 0, "", pixels)},
        {"negative width", Bmp(-2, 2, 24, 0, "", pixels)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadBMP(c.file);
            // Reached only when ReadBMP returns normally. An exception other than QuernError is
            // not caught below and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        }
    }
}

// Sizes no label comes near are refused from the header, before anything is allocated or a
// row is read, with the file's name.
TEST(ReadBMP, RefusesPicturesBeyondTheCaps) {
    const std::string pixels(16, '\0');
    struct Case {
        const char* what;
        std::string file;
        const char* size;
    };
    // A side may have 65536 dots and the picture 268435456 (2^28). With no columns the area is 0,
    // so only the side cap can refuse the first row; in the last both sides fit but the area is
    // 2^32. The lowest int is written as -2147483647 - 1 because 2147483648 is no int, and its
    // size without the sign must still be reported as 2147483648.
    const Case cases[] = {
        {"no columns and 2^31 - 1 rows", Bmp(0, 2147483647, 8, 0, kPalette, pixels),
         "寬 0 點、高 2147483647 點"},
        {"2^31 rows top first", Bmp(1, -2147483647 - 1, 24, 0, "", pixels),
         "寬 1 點、高 2147483648 點"},
        {"one column past the side cap", Bmp(65537, 1, 24, 0, "", pixels), "寬 65537 點、高 1 點"},
        {"sides within the cap, area beyond it", Bmp(65536, 65536, 8, 1, kPalette, pixels),
         "寬 65536 點、高 65536 點"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadBMP(c.file, "big.bmp");
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            // The sizes in the message are those from the header, without the sign of a top-first
            // height.
            EXPECT_EQ(std::string(e.what()), std::string("圖檔 \"big.bmp\" 過大: ") + c.size +
                                                 " (每邊最多 65536 點，全圖最多 268435456 點)");
        }
    }
}

TEST(EncodeBMP, ReadsBackTheSameColours) {
    ColorImage image(5, 3);  // 15 bytes a row: padded to 16
    // Three different channel values show a swap of red and blue, and the marks in opposite
    // corners show rows written in the wrong order.
    image.SetPixel(0, 0, {1, 2, 3});
    image.SetPixel(4, 2, {250, 128, 0});
    image.SetPixel(2, 1, kBlack);
    EXPECT_TRUE(ToColorImage(ReadBMP(EncodeBMP(image))) == image);
}

}  // namespace
}  // namespace quern::test
