/*
 * Checks the PCX reader and writer at three levels: the run-length coding of one plane line, the
 * 128-byte header with its size limits, and whole images going through files, other picture
 * classes, the file-type registry and the clipboard. Small files are built in memory from a header
 * and hand-written data, so that each refusal can be tied to one exact message. Larger images are
 * seeded random ones, compared dot for dot after a round trip. Pillow serves as the outside party
 * in both directions: files it wrote are read here, and a file written here is opened by it. Each
 * test builds its own images and directories.
 */
#include "raster/pcx_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/error.h"
#include "support/bytes.h"
#include "support/pixels.h"
#include "support/run.h"

namespace quern::test {
namespace {

// A 24-bit PCX header: manufacturer 10, version 5, the given corners; then the data.
std::string Header(int xMin, int yMin, int xMax, int yMax, int manufacturer = 10, int version = 5) {
    // Starting from zeros leaves the bytes-per-line field at offset 66 at 0. Tests below decode
    // data behind such headers, so the reader has to take the line length from the corners.
    std::string h(128, '\0');
    // Stores a 16-bit value low byte first, as PCX does: 4094 (0x0FFE) becomes FE 0F.
    const auto put = [&h](std::size_t at, int v) {
        h[at] = static_cast<char>(v & 0xFF);
        h[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    };
    h[0] = static_cast<char>(manufacturer);
    h[1] = static_cast<char>(version);
    // Run-length encoding, then 8 bits for each dot of a plane; the 3 at offset 65 is the number
    // of planes, which makes 24 bits in all.
    h[2] = 1;
    h[3] = 8;
    put(4, xMin);
    put(6, yMin);
    put(8, xMax);
    put(10, yMax);
    h[65] = 3;
    return h;
}

// Turns a thrown QuernError into its text, so that a test can compare messages with one EXPECT_EQ.
// An action that throws nothing gives "(no error)", which shows up as a plain mismatch; an
// exception of another type passes through and fails the test.
template <typename F>
std::string ErrorOf(F&& action) {
    try {
        action();
    } catch (const QuernError& e) {
        return e.what();
    }
    return "(no error)";
}

// The generator is taken by reference and moves on, so successive calls give different images
// while a fixed seed keeps a run repeatable. A repeated dot repeats in all three planes at once.
// The first dot of a row has no left neighbour and draws no coin.
ColorImage RandomImage(int width, int height, std::mt19937& rnd) {
    ColorImage image(width, height);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A third of the dots repeat their left neighbour, so that runs occur.
            if (x > 0 && coin(rnd) == 0)
                image.SetPixel(x, y, image.Pixel(x - 1, y));
            else
                image.SetPixel(
                    x, y,
                    {static_cast<std::uint8_t>(byte(rnd)), static_cast<std::uint8_t>(byte(rnd)),
                     static_cast<std::uint8_t>(byte(rnd))});
        }
    }
    return image;
}

// The colours of a fixture's "rrggbb" table.
ColorImage LoadColourTable(const std::string& name) {
    // The table holds width and height, then one word for each dot, row by row. If it cannot be
    // opened, both sizes stay 0 and the result is an empty image, so the caller's comparison
    // fails. If it ends early, std::stoul throws on the empty word.
    std::ifstream in(ImageFixture(name + ".txt"));
    int w = 0, h = 0;
    in >> w >> h;
    ColorImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::string word;
            in >> word;
            // The casts below keep the low eight bits of each shift: "ff8001" gives 0xFF, then
            // 0x80 out of 0xFF80, then 0x01.
            const auto v = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
            image.SetPixel(x, y,
                           {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                            static_cast<std::uint8_t>(v)});
        }
    }
    return image;
}

// A run is a count byte, 0xC0 plus the length, followed by the value. Six bits hold the length, so
// 63 (0xFF) is the longest run. A single value from 0xC0 up would read as a count byte and
// therefore needs a run of one, while a lower one is written bare because that is shorter.
TEST(EncodePlaneLine, RunsOfUpTo63AndHighSingleBytes) {
    struct Case {
        const char* what;
        std::string line;
        const char* want;
    };
    // The row that starts with a zero byte passes an explicit length; built from the bare literal,
    // the string would end at that zero and be empty.
    const Case cases[] = {
        {"a run of 3", "\x07\x07\x07", "<xC3><x07>"},
        {"single bytes below C0 stand for themselves", std::string("\x00\x01\xBF", 3),
         "<NUL><x01><xBF>"},
        {"a single byte from C0 up takes a run of one", "\xC0\xC5", "<xC1><xC0><xC1><xC5>"},
        {"63 in one run", std::string(63, 'a'), "<xFF>a"},
        {"64: a full run and a single byte", std::string(64, 'a'), "<xFF>aa"},
        {"65: a full run and a run of 2", std::string(65, 'a'), "<xFF>a<xC2>a"},
        {"an empty line", "", ""},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        std::string out;
        PcxImage::EncodePlaneLine(reinterpret_cast<const std::uint8_t*>(c.line.data()),
                                  c.line.size(), out);
        EXPECT_BYTES(Bytes(c.want), out);
    }
}

// Red is 7, 7, 7 and becomes C3 07; green is C5, 10, 10 and becomes C1 C5 C2 10; blue is 0, 1, 2
// and stays as it is. The three lines follow each other in that order, and the odd width of 3 gets
// no padding byte in the encoded data.
TEST(PcxImage, EncodesEachPlaneLineOnItsOwn) {
    PcxImage pcx;
    pcx.Image() = ColorImage(3, 1);
    pcx.Image().SetPixel(0, 0, {7, 0xC5, 0});
    pcx.Image().SetPixel(1, 0, {7, 0x10, 1});
    pcx.Image().SetPixel(2, 0, {7, 0x10, 2});
    pcx.EncodeImage();
    EXPECT_BYTES(Bytes("<xC3><x07><xC1><xC5><xC2><x10><NUL><x01><x02>"), pcx.File().data);
}

TEST(PcxFile, ChecksTheHeader) {
    struct Case {
        const char* what;
        std::string file;
        std::string message;
        std::int32_t width = 0, height = 0;  // when accepted
    };
    // Width is Xmax - Xmin + 1, and height likewise: corners 5 and 14 give 10, corners 7 and 26
    // give 20. Xmax one below Xmin gives 0 and passes the header check, whereas two below gives -1
    // and is refused. The widest line accepted is 4095, from Xmax 4094.
    const Case cases[] = {
        {"manufacturer 9", Header(0, 0, 9, 9, 9), "Illegal identification byte in PCX file header"},
        {"version 3", Header(0, 0, 9, 9, 10, 3),
         "Only PC Paintbrush (plus) V3.0 and higher are supported"},
        {"version checked before the width", Header(10, 0, 8, 0, 10, 3),
         "Only PC Paintbrush (plus) V3.0 and higher are supported"},
        {"Xmin 10, Xmax 8", Header(10, 0, 8, 0), "Illegal width entry in PCX file header"},
        {"Ymin 5, Ymax 3", Header(0, 5, 0, 3), "Illegal height entry in PCX file header"},
        {"width 4096", Header(0, 0, 4095, 0), "Width of PCX image too large to handle"},
        {"shorter than a header", Header(0, 0, 1, 1).substr(0, 127), "Stream read error"},
        {"width 4095 is accepted", Header(0, 0, 4094, 0) + "data", "", 4095, 1},
        {"Xmin 10, Xmax 9: width 0", Header(10, 3, 9, 3), "", 0, 1},
        {"corners away from 0", Header(5, 7, 14, 26), "", 10, 20},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        PcxFile file;
        std::istringstream stream(c.file);
        // An empty message marks a row that must be accepted.
        if (c.message.empty()) {
            file.ReadPCXStream(stream);
            EXPECT_EQ(file.width, c.width);
            EXPECT_EQ(file.height, c.height);
            // Reading the stream only splits it: all that follows the 128 header bytes is kept
            // still encoded, which is why the word "data" passes here.
            EXPECT_EQ(file.data, c.file.substr(128));
        } else {
            EXPECT_EQ(ErrorOf([&] { file.ReadPCXStream(stream); }), c.message);
        }
    }
}

TEST(PcxImage, RefusesDataThatDoesNotFitTheLines) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    // Apart from the first row, the image is 2 dots wide. C3 01 makes 3 dots where 2 fit. C2 01
    // fills the red line and 05 gives only the first of two green dots. A lone C2 announces a run
    // but has no value after it.
    const Case cases[] = {
        {"width 0: every byte makes at least one", Header(10, 0, 9, 0) + "\x01\x01\x01",
         "Unexpected line width in PCX data"},
        {"a run across the end of a line", Header(0, 0, 1, 0) + Bytes("<xC3><x01>"),
         "Unexpected line width in PCX data"},
        {"data ending in the second plane", Header(0, 0, 1, 0) + Bytes("<xC2><x01><x05>"),
         "Unexpected end of PCX data"},
        {"data ending inside a run", Header(0, 0, 1, 0) + Bytes("<xC2>"),
         "Unexpected end of PCX data"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        PcxImage pcx;
        EXPECT_EQ(ErrorOf([&] { pcx.LoadFromFile(dir.Write("bad.pcx", c.file)); }), c.message);
    }
}

// C0 has the two top bits of a count byte but a length of 0. The reader takes it as the value
// itself, so the three bytes are the red, green and blue of the single dot. The encoder never
// writes it this way: it gives C0 a run of one.
TEST(PcxImage, ReadsC0AsAPlainByte) {
    TempDir dir;
    PcxImage pcx;
    pcx.LoadFromFile(dir.Write("c0.pcx", Header(0, 0, 0, 0) + Bytes("<xC0><x01><x02>")));
    EXPECT_EQ(pcx.Image().Pixel(0, 0), (Rgb{0xC0, 1, 2}));
}

TEST(PcxImage, ReadsFilesOfAnotherWriter) {
    // Pillow pads odd plane lines to an even length, as the format asks.
    for (const char* name : {"rgb", "rgb-odd"}) {
        SCOPED_TRACE(name);
        PcxImage pcx;
        pcx.LoadFromFile(ImageFixture(std::string(name) + ".pcx"));
        const ColorImage want = LoadColourTable(name);
        // Width() and Height() tell the size found in the file's header, not that of the decoded
        // image, so they are checked apart from the dots.
        EXPECT_EQ(pcx.Width(), want.Width());
        EXPECT_EQ(pcx.Height(), want.Height());
        EXPECT_TRUE(pcx.Image() == want);
    }
}

TEST(PcxImage, SavedFilesReadBackUnchanged) {
    TempDir dir;
    std::mt19937 rnd(8);
    // The sizes include a single dot, odd widths, lines longer than the 63 dots one run can hold,
    // and 4095, the widest image the header check lets through.
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {3, 2}, {17, 9}, {64, 5}, {130, 7}, {4095, 2}};
    for (std::size_t row = 0; row < std::size(sizes); ++row) {
        const auto& size = sizes[row];
        SCOPED_TRACE(testing::Message()
                     << "row " << row << ": "
                     << (std::to_string(size.width) + " x " + std::to_string(size.height)));
        PcxImage saved;
        saved.Image() = RandomImage(size.width, size.height, rnd);
        saved.SaveToFile(dir / "round.pcx");
        EXPECT_EQ(saved.File().data, "") << "the encoded data is let go after saving";
        // The image was set directly, without a file; saving is what brings Width() into line with
        // it.
        EXPECT_EQ(saved.Width(), size.width);

        PcxImage loaded;
        loaded.LoadFromFile(dir / "round.pcx");
        EXPECT_TRUE(loaded.Image() == saved.Image());
    }
}

TEST(PcxImage, SavedFilesOpenInAnotherReader) {
    TempDir dir;
    std::mt19937 rnd(5);
    PcxImage saved;
    // An odd width matters here, since plane lines in a PCX file are padded to an even length and
    // the other reader relies on that.
    saved.Image() = RandomImage(31, 6, rnd);  // odd width
    saved.SaveToFile(dir / "ours.pcx");

    // The script prints the size and then the dots as "rrggbb" words row by row, the same layout
    // as the fixture tables.
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
        "print(im.size[0], im.size[1])\nfor y in range(im.size[1]):\n"
        "    print(' '.join('%02x%02x%02x' % im.getpixel((x, y)) for x in range(im.size[0])))\n";
    const std::string scriptPath = dir.Write("read.py", script);
    const std::string tablePath = dir / "ours.txt";
    const std::string command =
        "/usr/bin/python3 '" + scriptPath + "' '" + (dir / "ours.pcx") + "' > '" + tablePath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "needs /usr/bin/python3 with python3-pil";

    std::ifstream in(tablePath);
    int w = 0, h = 0;
    in >> w >> h;
    ASSERT_EQ(w, 31);
    // A wrong size ends the test here, before the loops below ask for dots outside the 31 x 6
    // image.
    ASSERT_EQ(h, 6);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::string word;
            in >> word;
            const Rgb c = saved.Image().Pixel(x, y);
            // Six hex digits and the closing zero.
            char want[7];
            std::snprintf(want, sizeof want, "%02x%02x%02x", c.r, c.g, c.b);
            ASSERT_EQ(word, want) << "dot (" << x << ", " << y << ")";
        }
    }
}

// The header stores the last column and row, not the size, in 16 bits each. An image of 65537 rows
// would need Ymax 65536, one more than the field can hold. The width limit is the reader's own, so
// that a file too wide to be read back is not written.
TEST(PcxImage, SavingRefusesImagesItCannotWrite) {
    TempDir dir;
    PcxImage empty;
    EXPECT_EQ(ErrorOf([&] { empty.SaveToFile(dir / "e.pcx"); }), "The bitmap is empty");
    PcxImage wide;
    wide.Image() = ColorImage(4096, 1);
    EXPECT_EQ(ErrorOf([&] { wide.SaveToFile(dir / "w.pcx"); }),
              "Width of PCX image too large to handle");
    PcxImage tall;
    tall.Image() = ColorImage(1, 65537);
    EXPECT_EQ(ErrorOf([&] { tall.SaveToFile(dir / "t.pcx"); }),
              "Height of PCX image too large to handle");
}

TEST(PcxImage, AssignsBitmapsAndPictures) {
    BitmapGraphic bitmap(ColorImage(200, 100));
    // The dot in the far corner is the only one set, so a copy that loses the last row or column
    // compares unequal.
    bitmap.image.SetPixel(199, 99, {1, 2, 3});

    PcxImage pcx;
    pcx.Assign(bitmap);
    EXPECT_TRUE(pcx.Image() == bitmap.image);
    EXPECT_EQ(pcx.Width(), 0) << "the size of the last file read";
    EXPECT_FALSE(pcx.Empty());

    Picture picture;
    picture.SetGraphic(std::make_unique<BitmapGraphic>(bitmap.image));
    PcxImage fromPicture;
    fromPicture.Assign(picture);
    EXPECT_TRUE(fromPicture.Image() == bitmap.image);

    BitmapGraphic copy;
    pcx.AssignTo(copy);
    EXPECT_TRUE(copy.image == bitmap.image);
    // Emptied first, so that the next comparison cannot pass on what AssignTo left there.
    copy.image = ColorImage();
    copy.Assign(pcx);  // a bitmap takes any picture through the picture's AssignTo
    EXPECT_TRUE(copy.image == bitmap.image);

    Picture bare;
    pcx.AssignTo(bare);
    ASSERT_NE(bare.GetGraphic(), nullptr) << "a picture without a graphic gets a bitmap";
    EXPECT_TRUE(dynamic_cast<BitmapGraphic&>(*bare.GetGraphic()).image == bitmap.image);

    PcxImage other;
    // Another PcxImage is accepted neither as source nor as target, and each direction has its own
    // message.
    EXPECT_EQ(ErrorOf([&] { pcx.Assign(other); }), "Can only Assign a TBitmap or a TPicture");
    EXPECT_EQ(ErrorOf([&] { pcx.AssignTo(other); }), "Can only AssignTo a TBitmap");
}

TEST(PcxImage, ResizesAndDraws) {
    PcxImage pcx;
    pcx.Image() = ColorImage(2, 1);
    pcx.Image().SetPixel(0, 0, kBlack);
    // A negative width is ignored: the image stays 2 dots wide.
    pcx.SetWidth(-1);
    pcx.SetHeight(2);
    EXPECT_EQ(pcx.Image().Width(), 2);
    EXPECT_EQ(pcx.Image().Height(), 2);
    EXPECT_EQ(pcx.Image().Pixel(0, 1), kWhite) << "new rows are white";

    ColorImage canvas(5, 3);
    // The image is now 2 x 2 with only its top left dot black. Drawn at 4 x 4 from (1, 1), that
    // dot covers columns 1 and 2 of rows 1 and 2. The lower half would fall on rows 3 and 4, which
    // a canvas of 3 rows does not have.
    pcx.Draw(canvas, 1, 1, 4, 4);  // twice the size, clipped at the canvas edge
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool black = (x == 1 || x == 2) && (y == 1 || y == 2);
            EXPECT_EQ(canvas.Pixel(x, y), black ? kBlack : kWhite) << x << "," << y;
        }
    }
}

TEST(PictureRegistry, LoadsPCXFilesThroughTheRegisteredClass) {
    TempDir dir;
    PictureRegistry registry;
    ClipboardStore clipboard;
    RegisterPCXImage(registry, clipboard);
    ASSERT_NE(registry.Find("pcx"), nullptr);
    EXPECT_EQ(registry.Find("pcx")->description, "PC PaintBrush bitmap");

    // The name is in capitals while the class is registered as "pcx", so the lookup must ignore
    // case. The error after unregistering quotes the extension as the file has it.
    const std::string file = dir.Write("LOGO.PCX", ReadFile(ImageFixture("rgb.pcx")));
    Picture picture;
    picture.LoadFromFile(file, registry);
    const auto* pcx = dynamic_cast<const PcxImage*>(picture.GetGraphic());
    ASSERT_NE(pcx, nullptr);
    EXPECT_TRUE(pcx->Image() == LoadColourTable("rgb"));
    EXPECT_EQ(picture.Width(), 30);

    UnregisterPCXImage(registry);
    EXPECT_EQ(ErrorOf([&] { picture.LoadFromFile(file, registry); }),
              "Unknown picture file extension (.PCX)");
}

TEST(PcxImage, GoesThroughTheClipboard) {
    ClipboardStore clipboard;
    std::mt19937 rnd(3);
    PcxImage source;
    source.Image() = RandomImage(9, 4, rnd);
    std::uint32_t format = 0;
    std::string data;
    // Saving hands over two forms: the bitmap comes back through format and data, while the PCX
    // form goes straight into the clipboard store.
    source.SaveToClipboardFormat(clipboard, format, data);
    EXPECT_EQ(format, ClipboardStore::kBitmapFormat);

    const std::uint32_t pcxFormat = PcxImage::ClipboardFormat(clipboard);
    PcxImage fromPcx;
    // With no data passed in, the PCX bytes are fetched from the store. Dots exist only after
    // DecodeImage, unlike the bitmap path below, which fills the image at once.
    fromPcx.LoadFromClipboardFormat(clipboard, pcxFormat, nullptr);
    EXPECT_EQ(fromPcx.Width(), 9) << "the header is read";
    EXPECT_TRUE(fromPcx.Empty()) << "but not decoded";
    fromPcx.DecodeImage();
    EXPECT_TRUE(fromPcx.Image() == source.Image());

    PcxImage fromBitmap;
    fromBitmap.LoadFromClipboardFormat(clipboard, format, &data);
    EXPECT_TRUE(fromBitmap.Image() == source.Image());

    PcxImage nothing;
    EXPECT_EQ(ErrorOf([&] { nothing.LoadFromClipboardFormat(clipboard, 77, nullptr); }),
              "Loading from clipboard failed");
    // A fresh store is needed, because the first one already holds the PCX data of source.
    ClipboardStore untouched;
    nothing.SaveToClipboardFormat(untouched, format, data);
    EXPECT_EQ(untouched.GetData(PcxImage::ClipboardFormat(untouched)), nullptr)
        << "an empty image puts nothing on the clipboard";
}

}  // namespace
}  // namespace quern::test
