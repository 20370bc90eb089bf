// The preview folder and the command line: pictures, the contact sheet, and what is (not)
// sent while previewing.
#include "pictures/job_file_preview.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "pictures/contact_sheet.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "support/png_file.h"
#include "support/render.h"
#include "support/run.h"

namespace quern {
namespace {

using test::Bytes;
using test::IsMessage;
using test::IsSuccessLine;
using test::ReadFile;
using test::RunQuern;
using test::TempDir;

struct GreyPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Ink is the darker half: black, and the dark grey of ink outside the label.
    MonoBitmap Ink(int x0, int y0, int x1, int y1) const {
        MonoBitmap ink(x1 - x0, y1 - y0);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                ink.SetPixel(x - x0, y - y0, At(x, y) < 0xA0);
        }
        return ink;
    }
};

GreyPicture ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    GreyPicture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return picture;
    }
    image.format = PNG_FORMAT_GRAY;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr);
    return picture;
}

std::string Fixture(const std::string& name) {
    return std::string(QUERN_FIXTURES) + "/preview/" + name;
}

// The fixture labels look as they did when a person accepted them, and their symbols read.
TEST(PreviewFixtures, RealisticLabelsKeepTheirAcceptedPictures) {
    using F = ZXing::BarcodeFormat;
    struct Symbol {
        int x0, y0, x1, y1;  // where it lies
        F format;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Symbol> symbols;
        const char* legend;
    };
    const Case cases[] = {
        {"shipping",
         {{30, 500, 530, 730, F::Code128, "NW20240611000742"},
          {460, 800, 680, 1010, F::QRCode, "https://track.example/NW20240611000742"}},
         "EPC 「3034257BF7194E4000001A85」；其他 1 個欄位已遮蔽"},
        {"product", {{10, 150, 250, 300, F::EAN13, "4712345678900"}}, "內建字型 XS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PreviewRequest request;
        request.jobFile = Fixture(std::string(c.name) + ".prn");
        request.folder = dir / "out";
        PreviewJobFile(request);
        const GreyPicture got = ReadPng(dir / "out/label-00001.png");
        const GreyPicture accepted = ReadPng(Fixture(std::string(c.name) + ".png"));
        ASSERT_EQ(got.width, accepted.width);
        ASSERT_EQ(got.height, accepted.height);
        EXPECT_TRUE(got.pixels == accepted.pixels)
            << "the picture changed; look at it, and when it is right replace the fixture "
               "(quern --preview-job "
            << c.name << ".prn DIR)";
        for (const auto& s : c.symbols) {
            const ZXing::Result result =
                test::DecodeSymbol(got.Ink(s.x0, s.y0, s.x1, s.y1), s.format);
            ASSERT_TRUE(result.isValid()) << s.text;
            EXPECT_EQ(result.text(), s.text);
        }
        EXPECT_NE(ReadFile(dir / "out/index.html").find(c.legend), std::string::npos);
    }
}

TEST(PreviewFolder, WritesEachPictureAsItsLabelCompletesAndEscapesTheJobsTexts) {
    TempDir dir;
    PreviewFolder folder(dir / "sheet", "a<b>&\"c\".prn");
    PreviewInterpreter preview(test::Geometry(40, 30, 8), CodePage("UTF-8"), folder);
    preview.Feed(
        Bytes("<ESC>A<ESC>H0001<ESC>V0001<ESC>FW02H0040<ESC>H0012<ESC>V0012"
              "<ESC>IP0e:z,d:<script>x</script>,i:SECRET;<ESC>Q7<ESC>Z<ESC>A<ESC>Q"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sheet/index.html"));
    preview.Feed(Bytes("1<ESC>Z"));
    preview.Finish();
    const GreyPicture first = ReadPng(dir / "sheet/label-00001.png");
    ASSERT_EQ(first.width, 40);
    ASSERT_EQ(first.height, 30);
    EXPECT_EQ(first.At(0, 0), kInkOutsideLabel);
    EXPECT_EQ(first.At(8, 0), kInk);
    EXPECT_EQ(first.At(0, 5), kOutsideLabel);
    EXPECT_EQ(first.At(8, 5), kPaper);
    EXPECT_TRUE(std::filesystem::exists(dir / "sheet/label-00002.png"));
    const std::string sheet = ReadFile(dir / "sheet/index.html");
    EXPECT_NE(sheet.find("a&lt;b&gt;&amp;&quot;c&quot;.prn"), std::string::npos);
    EXPECT_NE(sheet.find("EPC 「&lt;script&gt;x&lt;/script&gt;」"), std::string::npos);
    EXPECT_EQ(sheet.find("<script>"), std::string::npos);
    EXPECT_EQ(sheet.find("SECRET"), std::string::npos);
    EXPECT_NE(sheet.find("數量 7"), std::string::npos);
    EXPECT_NE(sheet.find("src=\"label-00002.png\""), std::string::npos);
    EXPECT_EQ(PreviewFileName(123456), "label-123456.png");
}

// Label n of the job: a 3 x 2 box with its top-left dot at (5n - 1, 4n - 1) on the print area,
// and quantity n.
std::string NumberedLabel(int n) {
    char text[80];
    std::snprintf(text, sizeof text, "<ESC>A<ESC>H%04d<ESC>V%04d<ESC>FW02H0003<ESC>Q%d<ESC>Z",
                  5 * n, 4 * n, n);
    return Bytes(text);
}

// Pictures are written on a second thread: each shows its own label even though the canvas
// is drawn anew meanwhile, they keep up within a few labels, and a label that lies wholly on
// its print area is a 1-bit black-and-white picture.
TEST(PreviewFolder, WritesEveryPictureOfItsOwnLabelAFewLabelsBehindAtMost) {
    for (const int left : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "columns outside the label: " << left);
        TempDir dir;
        PreviewFolder folder(dir / "out", "job.prn");
        PreviewInterpreter preview(test::Geometry(64, 48, left), CodePage("UTF-8"), folder);
        const int labels = 9;
        for (int n = 1; n <= labels; ++n) {
            preview.Feed(NumberedLabel(n));
            // Label n ends when the next bytes come; of those before, two may wait (the newest)
            // and one be held by the writing thread: every other one is written, by that
            // thread or by this one when two wait already.
            int missing = 0;
            for (int before = 1; before <= n - 3; ++before) {
                if (!std::filesystem::exists(dir / ("out/" + PreviewFileName(before))))
                    ++missing;
            }
            EXPECT_LE(missing, 1) << "after label " << n;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out/index.html"));
        preview.Finish();
        for (int n = 1; n <= labels; ++n) {
            const std::string path = dir / ("out/" + PreviewFileName(n));
            const GreyPicture picture = ReadPng(path);
            ASSERT_EQ(picture.width, 64);
            const DotRect box = test::InkBox(picture.Ink(0, 0, 64, 48));
            EXPECT_EQ(box.x0, 5 * n - 1) << n;
            EXPECT_EQ(box.y0, 4 * n - 1) << n;
            EXPECT_EQ(box.x1 - box.x0, 3) << n;
            const std::string bytes = ReadFile(path);
            ASSERT_GT(bytes.size(), 26u);
            EXPECT_EQ(bytes[24], left == 0 ? 1 : 2) << "bit depth";
            EXPECT_EQ(bytes[25], left == 0 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE);
        }
        EXPECT_NE(ReadFile(dir / "out/index.html").find("數量 9"), std::string::npos);
    }
}

TEST(PreviewFolder, APictureThatCannotBeWrittenStopsThePreview) {
    TempDir dir;
    std::filesystem::create_directories(dir / "out/label-00002.png");  // in the way
    std::string message;
    try {
        PreviewFolder folder(dir / "out", "job.prn");
        PreviewInterpreter preview(test::Geometry(64, 48), CodePage("UTF-8"), folder);
        for (int n = 1; n <= 6; ++n)
            preview.Feed(NumberedLabel(n));
        preview.Finish();
    } catch (const QuernError& e) {
        message = e.what();
    }
    EXPECT_EQ(message.rfind("寫入失敗 " + dir / "out/label-00002.png", 0), 0u) << message;
    // A failed run leaves none of its pictures behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out/label-00001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/index.html"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/index.html.part"));
}

TEST(PreviewCommandLine, PreviewsJobFilesAtTheSizeAsked) {
    TempDir dir;
    const std::string job =
        dir.Write("job.prn", Bytes("<ESC>A<ESC>H0001<ESC>V0001<ESC>FW01H0001<ESC>Q1<ESC>Z"));
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int width, height;
    };
    const Case cases[] = {
        {"not given: what the label draws, in whole millimetres at 8 dots per mm", {}, 8, 8},
        {"100 x 60 mm", {"--label-size", "100x60"}, 800, 480},
        {"50 x 30 mm at 300 dpi", {"--label-size", "50x30", "--dpi", "300"}, 600, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--preview-job", job, dir / "out"});
        const auto run = RunQuern(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const GreyPicture picture = ReadPng(dir / "out/label-00001.png");
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
    struct Failure {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string code;
        std::vector<std::string> parts;
    };
    const std::string huge = dir.Write("huge.prn", Bytes("<ESC>A<ESC>A1"
                                                         "30000"
                                                         "00100<ESC>Z<ESC>A<ESC>Q1<ESC>Z"));
    const Failure failures[] = {
        {"absurd label size in the job",
         {"--preview-job", huge, dir / "x"},
         1,
         "Q602",
         {"100", "30000", "20000"}},
        {"missing job file",
         {"--preview-job", dir / "none.prn", dir / "x"},
         1,
         "Q601",
         {dir / "none.prn"}},
        {"no folder", {"--preview-job", job}, 2, "Q003", {}},
        {"bad label size",
         {"--label-size", "100", "--preview-job", job, dir / "x"},
         2,
         "Q002",
         {"'100'"}},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        const auto run = RunQuern(f.args);
        EXPECT_EQ(run.status, f.status);
        EXPECT_TRUE(IsMessage(run.err, f.code, f.parts));
    }
}

TEST(PreviewCommandLine, PreviewsALayoutsJobWithoutPrintingOrAlongsideItsOutput) {
    TempDir dir;
    // A printer outside the NR and NU families takes the 60 mm label at the right of its
    // 104 mm print width: 352 columns lie left of the label.
    dir.Write("layout.ini", "[Printer]\nDevice=Test\nWidth=60\nHeight=40\n");
    dir.Write("data.txt", "one\ntwo\nthree\n");
    // No queue may be looked up: a CUPS server that does not exist would fail the run.
    const std::vector<std::string> env = {"CUPS_SERVER=/nonexistent/cups.sock"};
    const auto previewOnly =
        RunQuern({"--preview", "pics", "./layout.ini", "./data.txt"}, dir.Path(), env);
    ASSERT_EQ(previewOnly.status, 0) << previewOnly.err;
    EXPECT_TRUE(IsSuccessLine(previewOnly.err, 3, "pics")) << "a preview says its folder";
    for (const char* name : {"label-00001.png", "label-00002.png", "label-00003.png"})
        EXPECT_TRUE(std::filesystem::exists(dir / ("pics/" + std::string(name)))) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "pics/label-00004.png"));
    const GreyPicture picture = ReadPng(dir / "pics/label-00001.png");
    EXPECT_EQ(picture.width, 832);
    EXPECT_EQ(picture.height, 320);
    EXPECT_EQ(picture.At(351, 10), kOutsideLabel);
    EXPECT_EQ(picture.At(352, 10), kPaper);
    // With --output the job goes out as it would without the preview.
    const auto plain =
        RunQuern({"--output", "plain.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto both = RunQuern(
        {"--output", "both.prn", "--preview", "pics2", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_TRUE(IsSuccessLine(both.err, 3, "both.prn"));
    EXPECT_BYTES(ReadFile(dir / "plain.prn"), ReadFile(dir / "both.prn"));
    EXPECT_TRUE(std::filesystem::exists(dir / "pics2/index.html"));
}

// A job drawn from its file is drawn as the run that wrote it drew it, pixel for pixel. Without
// its label size command each label is as large as what it draws, rounded up to whole
// millimetres, and the sheet says so.
TEST(PreviewCommandLine, AJobFileIsDrawnAsItsRunDrewIt) {
    TempDir dir;
    // A frame 71 mm wide and 45.5 mm high from (2, 2) on a 75 x 50 mm label, a barcode and a
    // text inside it; the rule of the horizontal position adds a dot, so the frame ends at 585
    // dots, in the 74th millimetre.
    dir.Write("layout.ini",
              "[Printer]\nDevice=NR-Test\nWidth=75\nHeight=50\n"
              "[L1]\nHorizontal=2\nVertical=2\nHThickness=3\nVThickness=3\nHLength=71\n"
              "VLength=45.5\n"
              "[B1]\nHorizontal=6\nVertical=6\nBARCODE=G\nSpace=2\nHEIGHT=12\nTEXT=1,8\n"
              "[I1]\nHorizontal=6\nVertical=25\nFont=M\nText=\"No. \",1,8\n");
    dir.Write("data.txt", "AB123456\nCD654321\n");
    const auto run = test::RunQuern(
        {"--preview", "run", "-o", "job.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto job = test::RunQuern({"--preview-job", "job.prn", "job"}, dir.Path());
    ASSERT_EQ(job.status, 0) << job.err;

    const std::string bytes = ReadFile(dir / "job.prn");
    const std::size_t size = bytes.find(
        "\x1B"
        "A1");
    ASSERT_NE(size, std::string::npos);
    dir.Write("sizeless.prn", bytes.substr(0, size) + bytes.substr(bytes.find('\x1B', size + 1)));
    const auto sizeless = test::RunQuern({"--preview-job", "sizeless.prn", "sizeless"}, dir.Path());
    ASSERT_EQ(sizeless.status, 0) << sizeless.err;

    for (const char* name : {"label-00001.png", "label-00002.png"}) {
        SCOPED_TRACE(name);
        const test::RgbPicture drawn = test::ReadRgbPng(dir / ("run/" + std::string(name)));
        ASSERT_EQ(drawn.width, 600);
        ASSERT_EQ(drawn.height, 400);
        EXPECT_TRUE(test::ReadRgbPng(dir / ("job/" + std::string(name))) == drawn)
            << "pixel for pixel";

        // The frame reaches furthest: its ink's extent, rounded up to whole millimetres.
        int right = 0, bottom = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                if (drawn.At(x, y) != 0xFFFFFFu) {
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        const int widthMm = (right + 7) / 8, heightMm = (bottom + 7) / 8;
        EXPECT_EQ(widthMm, 74);
        EXPECT_EQ(heightMm, 48);
        const test::RgbPicture inferred = test::ReadRgbPng(dir / ("sizeless/" + std::string(name)));
        ASSERT_EQ(inferred.width, widthMm * 8);
        ASSERT_EQ(inferred.height, heightMm * 8);
        for (int y = 0; y < inferred.height; ++y) {
            for (int x = 0; x < inferred.width; ++x)
                ASSERT_EQ(inferred.At(x, y), drawn.At(x, y)) << x << "," << y;
        }
    }
    const std::string sheet = ReadFile(dir / "sizeless/index.html");
    EXPECT_NE(sheet.find("工作沒有指定標籤尺寸 (ESC A1)"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("標籤尺寸依所畫的範圍推定 (工作未指定): 寬 74 mm、高 48 mm"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir / "job/index.html").find("推定"), std::string::npos);

    // A printer that is given its print width takes the 50 mm label at the right of its
    // 248 mm: its job sets the print area only. Given the label's size, the preview of the job
    // file puts the label at the right of it too, as the run did.
    dir.Write("wide.ini",
              "[Printer]\nDevice=LP904e\nWidth=50\nHeight=30\n"
              "[I1]\nHorizontal=5\nVertical=5\nFont=M\nText=1,8\n");
    ASSERT_EQ(
        test::RunQuern({"--preview", "wide-run", "-o", "wide.prn", "./wide.ini", "./data.txt"},
                       dir.Path())
            .status,
        0);
    const auto wide = test::RunQuern(
        {"--label-size", "50x30", "--preview-job", "wide.prn", "wide-job"}, dir.Path());
    ASSERT_EQ(wide.status, 0) << wide.err;
    const test::RgbPicture run2 = test::ReadRgbPng(dir / "wide-run/label-00002.png");
    EXPECT_EQ(run2.width, 1984);
    EXPECT_TRUE(test::ReadRgbPng(dir / "wide-job/label-00002.png") == run2);
}

}  // namespace
}  // namespace quern
