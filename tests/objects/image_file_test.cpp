// Graphic file objects: real pictures made by Pillow and ImageMagick (tests/fixtures/images,
// see make_fixtures.py there), checked dot by dot against the pixel tables written beside them.
#include "objects/image_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "layout/label_commands.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/graphics.h"
#include "support/pixels.h"
#include "support/run.h"

namespace quern::test {
namespace {

// Label 100 × 100 mm on an NR printer (offset 0, 8 dots a millimetre); the object at 10 mm,
// 20 mm, so Hd = 81 and Vd = 160; the file name is the whole record.
std::string Layout(const std::string& keys) {
    // The extra keys come last and so belong to [G1]. The 250 columns must be enough for the full
    // path of a fixture or temporary file, since a longer one would be cut.
    return "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=100\n\n[G1]\nHorizontal=10\n"
           "Vertical=20\nFileName=1,250\n" +
           keys;
}

// Holds one builder so that a test can send several file names through the same object, which the
// test of changed files needs. Object() refers into the builder's layout and is valid only as long
// as the run.
class ImageRun {
  public:
    explicit ImageRun(const std::string& keys) : builder_(LabelEnvironment{}) {
        builder_.layout.LoadFromText(Layout(keys));
    }
    const ImageFile& Object() const {
        // The cast is unchecked and relies on [G1] being the first section and a graphic file
        // object.
        return static_cast<const ImageFile&>(builder_.layout.objects.Items(0));
    }
    std::string Commands(const std::string& record) {
        return builder_.ObjectCommands(Object(), record);
    }

  private:
    LabelCommandBuilder builder_;
};

// Makes a new builder for each call, so nothing a builder holds carries over from one case to the
// next.
std::string Commands(const std::string& keys, const std::string& record) {
    return ImageRun(keys).Commands(record);
}

TEST(ImageFile, PrintsPicturesDotForDot) {
    struct Case {
        const char* what;
        const char* file;
        const char* table;
        const char* keys;
        int width, height;  // target before turning
        bool mono;          // 1-bit picture: merged dots keep black
        int rotation;
        int h, v;  // the values sent
    };
    // Without size keys the picture's own size is used, stretched up to multiples of 8: 100 x 50
    // becomes 104 x 56. With them, 25 x 10 mm at 8 dots gives 200 x 80. Turning moves the anchor:
    // the 40 x 24 photograph at 180 degrees goes from 82, 161 to 42, 137, at 90 degrees up 40 to
    // 121, and at 270 degrees left 24 to 58. A 200-dot logo turned by 90 degrees would pass the
    // top edge, so it is held at 1 and sent as 2.
    const Case cases[] = {
        {"1-bit BMP at its own size", "lines.bmp", "lines", "", 64, 48, true, 0, 82, 161},
        {"1-bit PCX at its own size", "lines.pcx", "lines", "", 64, 48, true, 0, 82, 161},
        {"PCX 100 x 50 stretched to 104 x 56", "logo.pcx", "logo", "", 104, 56, true, 0, 82, 161},
        {"24-bit BMP, greyed: near white stays white", "photo.bmp", "photo", "", 40, 24, false, 0,
         82, 161},
        {"32-bit BMP, the fourth byte unused", "photo32.bmp", "photo", "", 40, 24, false, 0, 82,
         161},
        {"top-down 24-bit BMP", "topdown.bmp", "photo", "", 40, 24, false, 0, 82, 161},
        {"8-bit BMP, palette colours not greyed", "palette.bmp", "palette", "", 24, 16, false, 0,
         82, 161},
        {"RLE8 BMP", "rle8.bmp", "palette", "", 24, 16, false, 0, 82, 161},
        {"4-bit BMP", "palette4.bmp", "palette", "", 24, 16, false, 0, 82, 161},
        {"JPEG", "photo.jpg", "photo-jpg", "", 48, 32, false, 0, 82, 161},
        {"CMYK JPEG", "photo-cmyk.jpg", "photo-jpg", "", 48, 32, false, 0, 82, 161},
        {"25 x 10 mm: photograph to 200 x 80", "photo.bmp", "photo", "WIDTH=25\nHEIGHT=10\n", 200,
         80, false, 0, 82, 161},
        {"25 x 10 mm: PCX logo to 200 x 80", "logo.pcx", "logo", "WIDTH=25\nHEIGHT=10\n", 200, 80,
         true, 0, 82, 161},
        {"photograph made smaller drops rows and columns", "photo.bmp", "photo",
         "WIDTH=2\nHEIGHT=2\n", 16, 16, false, 0, 82, 161},
        {"1-bit BMP line drawing at half size", "lines.bmp", "lines", "WIDTH=4\nHEIGHT=3\n", 32, 24,
         true, 0, 82, 161},
        {"1-bit PCX line drawing at half size", "lines.pcx", "lines", "WIDTH=4\nHEIGHT=3\n", 32, 24,
         true, 0, 82, 161},
        {"90: moved up by its height", "photo.bmp", "photo", "Rotate=90\n", 40, 24, false, 1, 82,
         121},
        {"180: moved up and left", "photo.bmp", "photo", "Rotate=180\n", 40, 24, false, 2, 42, 137},
        {"270: moved left by its width", "photo.bmp", "photo", "Rotate=270\n", 40, 24, false, 3, 58,
         161},
        {"270 on 80 x 40: right edge at the anchor", "photo.bmp", "photo",
         "WIDTH=10\nHEIGHT=5\nRotate=270\n", 80, 40, false, 3, 42, 161},
        {"180 past the left edge: placed at 1", "photo.bmp", "photo",
         "WIDTH=25\nHEIGHT=10\nRotate=180\n", 200, 80, false, 2, 2, 81},
        {"90 past the top edge: placed at 1", "logo.pcx", "logo",
         "WIDTH=25\nHEIGHT=10\nRotate=90\n", 200, 80, true, 1, 82, 2},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // The expected grid is stretched to the target size first and turned afterwards. The order
        // matters, since width and height in the table are those before turning.
        Grid want = Stretched(LoadPixelTable(c.table), c.width, c.height, c.mono);
        if (c.rotation > 0)
            want = Rotated(want, c.rotation);
        const Placement got = OnlyPlacement(Commands(c.keys, ImageFixture(c.file)));
        // The placement carries no rotation of its own, because the dots are already turned on the
        // host.
        EXPECT_EQ(got.rotation, 0);
        EXPECT_EQ(got.h, c.h);
        EXPECT_EQ(got.v, c.v);
        const std::string diff = DescribeGridDifference(want, GridOf(got.image));
        EXPECT_TRUE(diff.empty()) << diff;
    }
}

TEST(ImageFile, HalfSizeLineDrawingKeepsItsLines) {
    // The line positions in the source are all odd, so a reduction that simply kept the even rows
    // and columns would lose every line. Merging pairs keeps them: column 9 lands in 4, 21 in 10
    // and 33 in 16.
    for (const char* file : {"lines.bmp", "lines.pcx"}) {
        SCOPED_TRACE(file);
        const Grid got =
            GridOf(OnlyPlacement(Commands("WIDTH=4\nHEIGHT=3\n", ImageFixture(file))).image);
        // An assertion, because the loops below index the rows directly and would read past the
        // end of a shorter grid.
        ASSERT_EQ(got.size(), 24u);
        // Source lines at columns 9, 21, 33 and rows 13, 27, 41, each one dot thin.
        for (int x : {4, 10, 16}) {
            for (int y = 0; y < 24; ++y)
                EXPECT_EQ(got[y][x], '#') << "column " << x << " row " << y;
        }
        for (int y : {6, 13, 20})
            EXPECT_EQ(got[y], std::string(32, '#')) << "row " << y;
    }
}

TEST(ImageFile, NamesAreTrimmedAndExtensionsMatchInAnyCase) {
    TempDir dir;
    const std::string upper = dir.Write("LINES.PCX", ReadFile(ImageFixture("lines.pcx")));
    const std::string want = Commands("", ImageFixture("lines.pcx"));
    // Without this, the comparisons would also pass if every call printed nothing.
    ASSERT_FALSE(want.empty());
    EXPECT_BYTES(want, Commands("", upper));
    EXPECT_BYTES(want, Commands("", "  " + upper + " \t"));
}

TEST(ImageFile, PrintsNothing) {
    TempDir dir;
    // The content is no picture at all, yet no error may follow, so a file with this extension is
    // not decoded.
    const std::string png = dir.Write("logo.png", "not a picture");
    // The bytes are those of a valid JPEG, so only the extension can be the reason that nothing is
    // printed.
    const std::string jpeg = dir.Write("photo.jpeg", ReadFile(ImageFixture("photo.jpg")));
    // A folder with a picture's extension shows that the name existing is not enough: it has to be
    // a file.
    std::filesystem::create_directory(dir / "folder.bmp");
    struct Case {
        const char* what;
        std::string keys;
        std::string record;
    };
    const Case cases[] = {
        {"missing file", "", dir / "none.bmp"},
        {"empty name", "", "   "},
        {"a folder", "", dir / "folder.bmp"},
        {"20 x 0 mm: no rows", "WIDTH=20\nHEIGHT=0\n", ImageFixture("photo.bmp")},
        {"other extension, no size", "", png},
        {".jpeg is not a JPEG extension", "", jpeg},
        {"rotation 45: no image", "Rotate=45\n", ImageFixture("photo.bmp")},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // Empty output is required without an exception; one thrown by Commands would fail the
        // test here. Damaged pictures, in contrast, do stop the run.
        EXPECT_BYTES("", Commands(c.keys, c.record));
    }
}

TEST(ImageFile, PrintsWhiteAreas) {
    TempDir dir;
    const std::string png = dir.Write("logo.png", "not a picture");
    std::string unencoded = ReadFile(ImageFixture("lines.pcx"));
    // Byte 2 of a PCX header tells whether the data is run-length encoded, and 0 means it is not.
    // The rest of the file stays a valid picture.
    unencoded[2] = 0;
    const std::string raw = dir.Write("raw.pcx", unencoded);
    // 2 x 1 mm is 16 x 8 dots: two bytes across and one block of eight rows, sent as 002001 and
    // followed by 2 * 8 zero bytes.
    const std::string white16x8 =
        Bytes("<ESC>%0<ESC>H0082<ESC>V0161<ESC>GB002001") + std::string(16, '\0');
    // The same kind of file that prints nothing without a size gives a white area here, because
    // WIDTH and HEIGHT supply the dimensions.
    EXPECT_BYTES(white16x8, Commands("WIDTH=2\nHEIGHT=1\n", png));

    // Without a FileName key the name is "NO DATA", found here in the layout's folder; without
    // Horizontal and Vertical the area is at 0 mm.
    dir.Write("NO DATA", "not a picture");
    LabelCommandBuilder bare(LabelEnvironment{});
    // The path given as second argument is what places the layout in this folder; the record x
    // plays no part, as no key refers to it.
    bare.layout.LoadFromText("[Printer]\nDevice=NR-Test\n[G1]\nWIDTH=2\nHEIGHT=1\n",
                             dir / "SET.INI");
    EXPECT_BYTES(
        Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>GB002001") + std::string(16, '\0'),
        bare.ObjectCommands(static_cast<const ImageFile&>(bare.layout.objects.Items(0)), "x"));

    // No size is given here, so the 64 x 48 dots can only come from the header of the PCX file.
    const Placement p = OnlyPlacement(Commands("", raw));
    const std::string diff =
        DescribeGridDifference(Grid(48, std::string(64, '.')), GridOf(p.image));
    EXPECT_TRUE(diff.empty()) << "a PCX file not run-length encoded is white: " << diff;
}

TEST(ImageFile, DamagedFilesStopTheRun) {
    TempDir dir;
    const std::string jpg = ReadFile(ImageFixture("photo.jpg"));
    const std::string bmp = ReadFile(ImageFixture("photo.bmp"));
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    // Each row fails at a different stage. The 100 bytes are fewer than the 128 of a PCX header,
    // the text starting with BM passes the signature check only, and the halved files have a good
    // start but too little data. In the JPEG message 0x6e 0x6f are the letters n and o that begin
    // the text.
    const Case cases[] = {
        {"PCX of three planes", ImageFixture("rgb.pcx"), "PCX圖檔 要為單色"},
        {"PCX shorter than its header", dir.Write("short.pcx", std::string(100, '\x0A')),
         "Stream read error"},
        {"BMP cut short", dir.Write("cut.bmp", bmp.substr(0, bmp.size() / 2)),
         "Bitmap image is not valid"},
        {"BMP of another kind", dir.Write("text.bmp", "BM but nothing more"),
         "Bitmap image is not valid"},
        {"not a JPEG", dir.Write("text.jpg", "no picture here"),
         "JPEG error: Not a JPEG file: starts with 0x6e 0x6f"},
        {"JPEG cut short", dir.Write("cut.jpg", jpg.substr(0, jpg.size() / 2)),
         "JPEG error: Premature end of JPEG file"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        try {
            Commands("", c.file);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            // The whole message is compared, so wording and punctuation are part of what the test
            // fixes.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// A 1 KB BMP header of 16384 x 16384 dots: run-length (the end-of-picture code at once) or
// uncompressed with no picture data after the header.
std::string HugeBmp(std::uint32_t compression) {
    std::string b = "BM";
    // BMP numbers are little-endian, so the low byte is appended first, whatever the byte order of
    // the host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&](std::uint32_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8 & 0xFF);
    };
    // File header, info header and 256 palette entries of 4 bytes make 1078 bytes, after which the
    // picture data starts. The file size written next is 2 more, for the two bytes appended at the
    // end.
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    u32(offset + 2), u32(0), u32(offset);
    // Info header fields in file order: its own size, width, height, one plane, 8 bits a dot, the
    // compression under test and 2 bytes of data.
    u32(40), u32(16384), u32(16384), u16(1), u16(8), u32(compression), u32(2);
    u32(2835), u32(2835), u32(0), u32(0);
    // Entry 0 is black and the others white; all 256 must be written, as the data offset counts on
    // them.
    for (int i = 0; i < 256; ++i)
        u32(i == 0 ? 0 : 0xFFFFFF);
    // The length is needed because the string starts with a NUL. In run-length data 0, 1 ends the
    // picture; uncompressed, the two bytes are far too few.
    b += std::string("\0\1", 2);
    return b;
}

TEST(ImageFile, ASizeTheGraphicCannotCarryStopsTheRunBeforeThePictureIsDecoded) {
    // Rows whose picture data is missing or damaged show the order: the size, which the
    // header or the keys decide, is refused first, before any decoding or drawing.
    TempDir dir;
    const std::string bmp = ReadFile(ImageFixture("photo.bmp"));
    const std::string jpg = ReadFile(ImageFixture("photo.jpg"));
    struct Case {
        const char* what;
        std::string keys;
        std::string file;
        const char* field;
        const char* value;
    };
    // The graphic command counts bytes across and blocks of eight rows down: 16384 dots are 2048
    // bytes. At 8 dots a millimetre, 1100 mm comes to 8800 dots or 1100 bytes, so the value in the
    // message equals the millimetres. A quarter turn swaps the sides, and the height is then
    // refused as the width field. The damaged files would give a decoding error instead if they
    // were read first.
    const Case cases[] = {
        /* 0 */ {"run-length BMP of 16384 x 16384 dots", "", dir.Write("rle.bmp", HugeBmp(1)),
                 "GB xxx", "2048"},
        /* 1 */
        {"uncompressed BMP of 16384 x 16384 dots, no data", "", dir.Write("raw.bmp", HugeBmp(0)),
         "GB xxx", "2048"},
        /* 2 */
        {"a damaged BMP asked for 1100 mm across", "WIDTH=1100\nHEIGHT=10\n",
         dir.Write("cut.bmp", bmp.substr(0, bmp.size() / 2)), "GB xxx", "1100"},
        /* 3 */
        {"a damaged JPEG asked for 1100 mm down", "WIDTH=10\nHEIGHT=1100\n",
         dir.Write("cut.jpg", jpg.substr(0, jpg.size() - 20)), "GB yyy", "1100"},
        /* 4 */
        {"turned a quarter, the height goes across", "WIDTH=10\nHEIGHT=1100\nRotate=90\n",
         dir.Write("cut2.bmp", bmp.substr(0, bmp.size() / 2)), "GB xxx", "1100"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << c.what);
        try {
            Commands(c.keys, c.file);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.field));
            // The blanks around the value keep it from matching inside a longer number.
            EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string(" ") + c.value + " "));
        }
    }
}

TEST(ImageFile, ReadsAFileOnceAndAgainWhenItChanges) {
    TempDir dir;
    const std::string name = dir.Write("pic.bmp", ReadFile(ImageFixture("photo.bmp")));
    const std::string photo = Commands("", ImageFixture("photo.bmp"));
    const std::string lines = Commands("", ImageFixture("lines.bmp"));

    // One run is kept for all four calls, so whatever the object remembers of a file is still
    // there when the file changes.
    ImageRun object("");
    EXPECT_BYTES(photo, object.Commands(name));
    EXPECT_BYTES(photo, object.Commands(name));
    // The name stays the same and only the contents change, so an object that went by the name
    // alone would print the old photograph.
    dir.Write("pic.bmp", ReadFile(ImageFixture("lines.bmp")));
    EXPECT_BYTES(lines, object.Commands(name));
    EXPECT_BYTES(photo, object.Commands(ImageFixture("photo.bmp")));
}

}  // namespace
}  // namespace quern::test
