/*
 * Draws text sections on the host and checks the resulting graphic placements: their size,
 * position, rotation and ink. Layout builds the label text, TextRun loads it and turns a record
 * into commands, and Place decodes those commands back into a bitmap. Expected widths come from
 * Measure, which asks the font engine itself, so the size tests pin the rules for height, pitch
 * and rounding instead of fixed glyph widths. The later tests send several records through one
 * builder, to check that what it keeps from an earlier drawing does not alter a later one.
 */
#include "objects/host_font_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/writer.h"
#include "layout/label_commands.h"
#include "platform/error.h"
#include "platform/text/fonts.h"
#include "raster/graphicdata.h"
#include "support/bytes.h"
#include "support/graphics.h"
#include "support/objects.h"
#include "support/run.h"

namespace quern {
namespace {

using test::FindInk;
using test::Ink;
using test::Placement;

// A 104 mm label (horizontal offset 0) with one text section.
std::string Layout(const std::string& keys, const std::string& printer = "") {
    // The extra printer keys must stand before [T1] to belong to [Printer]; the text section is
    // then the first object, which Text() relies on.
    return "[Printer]\nDevice=NR-Test\nWidth=104\nHeight=50\n" + printer + "[T1]\n" + keys;
}

// Owns the builder and its loaded layout, so several records can be drawn by the same object. The
// reference from Text() points into that layout and must not outlive the run.
struct TextRun {
    explicit TextRun(const std::string& layout, int dpi = 0) : builder(Env(dpi)) {
        builder.layout.LoadFromText(layout);
    }
    // Static because the constructor calls it while initialising builder, before the object is
    // complete. With dpi 0 the tests expect 8 dots per millimetre, with 300 they expect 12.
    static LabelEnvironment Env(int dpi) {
        LabelEnvironment env;
        env.dpi = dpi;
        return env;
    }
    const HostFontText& Text() const {
        // The cast is unchecked: the first section of the layout has to be a host font text.
        return static_cast<const HostFontText&>(builder.layout.objects.Items(0));
    }
    std::string Commands(std::string_view record = "") {
        return builder.ObjectCommands(Text(), record);
    }
    // The one placement the object gives; it must make up the whole output.
    Placement Place(std::string_view record = "") { return test::OnlyPlacement(Commands(record)); }
    LabelCommandBuilder builder;
};

// One engine is made at the first call and shared by all later measurements.
FontEngine& Fonts() {
    static FontEngine fonts;
    return fonts;
}

// A positive height is the character height and a negative one the whole cell, which is why the
// FONTHEIGHT=44 row asks for -44. The family has to match the face the sections draw with by
// default, or the expected widths would not apply.
int Measure(std::u32string_view text, int height, int averageWidth = 0, int extra = 0) {
    FontRequest r;
    r.family = "arial";
    r.height = height;
    r.averageWidth = averageWidth;
    return Fonts().Font(r).TextWidth(text, extra);
}

TEST(HostFontText, ImageSizeRules) {
    const std::u32string_view text = U"Label 123";
    // A quoted TEXT is a literal, so these rows need no record. The value has nine characters,
    // which is where the 5 * 9 extra dots of the FONTPITCH row come from.
    const std::string value = "TEXT=\"Label 123\"\n";
    // Liberation Sans: a cell is 2288/2048 of the character height.
    struct Case {
        const char* what;
        std::string keys;
        int dpi;
        int wantWidth;
        int wantHeight;
    };
    // Heights follow from the cell: 27 dots times 2288/2048 is about 30, padded to 32, and 80 dots
    // give about 89, padded to 96. For a box, 4.5 mm at 8 dots is 36 rows, padded to 40, and 20.1
    // mm is 160.8 dots, which ends up as 168. In the BarcodeFix row the 239 dots replace the width
    // that RectWidth=1 would give, and the height still comes from RectHeight.
    const Case cases[] = {
        {"FONTSIZE 10: 27-dot characters in a 30-dot cell", "FONTSIZE=10\n", 0,
         RoundUpTo8(Measure(text, 27)), 32},
        {"the default FONTSIZE is 10", "", 0, RoundUpTo8(Measure(text, 27)), 32},
        {"without BigFont the same dots at 300 dpi", "FONTSIZE=10\n", 300,
         RoundUpTo8(Measure(text, 27)), 32},
        {"BigFont 10 at 8 dots/mm: 21 points, 28 dots", "FONTSIZE=10\nBigFont=1\n", 0,
         RoundUpTo8(Measure(text, 28)), 32},
        {"BigFont 10 at 12 dots/mm: 32 points, 43 dots", "FONTSIZE=10\nBigFont=1\n", 300,
         RoundUpTo8(Measure(text, 43)), 48},
        {"FONTSIZE 30: 80 dots, an 89-dot cell", "FONTSIZE=30\n", 0, RoundUpTo8(Measure(text, 80)),
         96},
        {"FONTHEIGHT and FONTWIDTH: a 44-dot cell, narrow", "FONTHEIGHT=44\nFONTWIDTH=9\n", 0,
         RoundUpTo8(Measure(text, -44, 9)), 48},
        {"FONTHEIGHT without FONTWIDTH is ignored", "FONTHEIGHT=44\n", 0,
         RoundUpTo8(Measure(text, 27)), 32},
        {"FONTWIDTH without FONTHEIGHT is ignored", "FONTWIDTH=9\n", 0,
         RoundUpTo8(Measure(text, 27)), 32},
        {"FONTPITCH adds dots after every character", "FONTPITCH=5\n", 0,
         RoundUpTo8(Measure(text, 27) + 5 * 9), 32},
        {"a negative FONTPITCH adds nothing", "FONTPITCH=-5\n", 0, RoundUpTo8(Measure(text, 27)),
         32},
        {"a text box: RectWidth 20, RectHeight 4.5", "RectWidth=20\nRectHeight=4.5\n", 0, 160, 40},
        {"a box is rounded up to 8", "RectWidth=20.1\nRectHeight=4.1\n", 0, 168, 40},
        {"a box at 12 dots/mm", "RectWidth=20\nRectHeight=4\n", 300, 240, 48},
        {"BarcodeFix: 13 characters give 239 dots",
         "BarcodeFix=1\nRectWidth=1\nRectHeight=3\nBCTEXT=\"5901234123457\"\n", 0, 240, 24},
        {"BarcodeFix without RectWidth: the text's own size",
         "BarcodeFix=1\nBCTEXT=\"5901234123457\"\n", 0, RoundUpTo8(Measure(text, 27)), 32},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const Placement p = TextRun(Layout(c.keys + value), c.dpi).Place();
        EXPECT_EQ(c.wantWidth, p.image.Width());
        EXPECT_EQ(c.wantHeight, p.image.Height());
        // The size alone would also be right for a blank image, so some ink is required.
        EXPECT_FALSE(FindInk(p.image).Empty());
    }
}

TEST(HostFontText, PlacementAndRotation) {
    const std::string text = "TEXT=\"Rotate me please\"\n";
    const Placement upright = TextRun(Layout("Horizontal=10\nVertical=20\n" + text)).Place();
    const int w = upright.image.Width(), h = upright.image.Height();
    // An assertion, because the first 90 degree row below expects the clamped result and has no
    // meaning for narrower text.
    ASSERT_GT(w, 160);  // wider than the vertical position, for the clamp below
    EXPECT_EQ(0, upright.rotation);
    EXPECT_EQ(82, upright.h);  // 80 dots, plus 1, plus 1
    EXPECT_EQ(161, upright.v);

    struct Case {
        const char* what;
        std::string keys;
        int code;
        int wantH;
        int wantV;
    };
    // At 40 mm the vertical position is 320 dots, sent as 321, and a quarter turn makes the image
    // w rows high, hence 321 - w. For 180 degrees both sides are subtracted: 30 mm is sent as 242,
    // less w. For 270 degrees the turned image is h dots wide, hence 82 - h. A result below 1 is
    // held at 1 and sent as 2.
    const Case cases[] = {
        {"90: moves up by the rotated height, clamped to 1",
         "Rotate=90\nHorizontal=10\nVertical=20\n", 1, 82, 2},
        {"90 with room above", "Rotate=90\nHorizontal=10\nVertical=40\n", 1, 82, 321 - w},
        {"180: up and left", "Rotate=180\nHorizontal=30\nVertical=20\n", 2, 242 - w, 161 - h},
        {"180 clamped", "Rotate=180\nHorizontal=1\nVertical=1\n", 2, 2, 2},
        {"270: left by the rotated width", "Rotate=270\nHorizontal=10\nVertical=20\n", 3, 82 - h,
         161},
        {"270 clamped", "Rotate=270\nHorizontal=1\nVertical=20\n", 3, 2, 161},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const Placement p = TextRun(Layout(c.keys + text)).Place();
        EXPECT_EQ(0, p.rotation);  // turned on the host
        EXPECT_EQ(c.wantH, p.h);
        EXPECT_EQ(c.wantV, p.v);
        // The turned image must equal the upright one rotated dot by dot, so text is laid out
        // first and turned afterwards.
        EXPECT_TRUE(RotateBitmap(upright.image, c.code) == p.image);
    }

    // 45 is no rotation code: the image is empty and the anchor stays.
    EXPECT_BYTES(test::Bytes("<ESC>%0<ESC>H0082<ESC>V0161<ESC>GB000000"),
                 TextRun(Layout("Rotate=45\nHorizontal=10\nVertical=20\n" + text)).Commands());
}

TEST(HostFontText, AlignmentInsideTheBox) {
    // The box is 160 dots wide and 40 high, and the short word leaves room to see where it is
    // placed.
    const std::string box = "RectWidth=20\nRectHeight=5\nTEXT=\"Short\"\n";
    const Placement left = TextRun(Layout(box)).Place();
    const Ink l = FindInk(left.image);
    EXPECT_LE(l.left, 3);
    // Values other than 1 and 2, here 3 and -1, give the same image as no ALIGNMENT key.
    for (const char* keys : {"ALIGNMENT=3\n", "ALIGNMENT=-1\n"})
        EXPECT_TRUE(left.image == TextRun(Layout(keys + box)).Place().image) << keys;

    const Ink r = FindInk(TextRun(Layout("ALIGNMENT=1\n" + box)).Place().image);
    EXPECT_LE(r.right, 150);  // 10 dots before the image's right edge
    EXPECT_GE(r.right, 147);
    // The ink must be equally wide in both images: alignment shifts the word without clipping or
    // scaling it.
    EXPECT_EQ(l.right - l.left, r.right - r.left);

    const Ink c = FindInk(TextRun(Layout("ALIGNMENT=2\n" + box)).Place().image);
    // The centre is 75 and not 80, because text is centred in the 150 dots left after the 10-dot
    // margin on the right.
    EXPECT_NEAR(75, (c.left + c.right) / 2.0, 2);
}

TEST(HostFontText, WordWrapBreaksLinesInsideTheBox) {
    const std::string box = "RectWidth=20\nRectHeight=12\nTEXT=\"one two three four five six\"\n";
    // Counts the 30-row bands that hold ink. That equals the number of lines only while the cell
    // is 30 dots high and the text starts at the top, so a different font size needs a different
    // step.
    auto lines = [](const MonoBitmap& image) {
        int n = 0;
        for (int top = 0; top < image.Height(); top += 30)  // 30-dot lines
            n += FindInk(image, 0, top, image.Width(), top + 30).Empty() ? 0 : 1;
        return n;
    };
    const MonoBitmap wrapped = TextRun(Layout("WordWrap=1\n" + box)).Place().image;
    EXPECT_EQ(3, lines(wrapped));
    EXPECT_LE(FindInk(wrapped).right, 150);
    const MonoBitmap oneLine = TextRun(Layout(box)).Place().image;
    EXPECT_EQ(1, lines(oneLine));
    EXPECT_LE(FindInk(oneLine).right, 150);  // clipped to the box
}

TEST(HostFontText, ValuesThatPrintNothingOrSomething) {
    // Fixed-length records: columns 1 to 10.
    TextRun run(Layout("TEXT=1,10\n"));
    EXPECT_EQ("", run.Commands("          rest"));
    // The explicit length keeps the NUL and the blank after it; built from the literal alone, the
    // string would end at the NUL. Tabs, blanks and NUL all count as nothing to print.
    EXPECT_EQ("", run.Commands(std::string("\t \0 ", 4)));
    EXPECT_EQ("", run.Commands(""));
    // "&" is a character like any other.
    const Placement amp = run.Place("&");
    EXPECT_FALSE(FindInk(amp.image).Empty());
    EXPECT_EQ(RoundUpTo8(Measure(U"&", 27)), amp.image.Width());
    // Both ampersands must take up width, so a doubled one is not reduced to a single character.
    EXPECT_EQ(RoundUpTo8(Measure(U"A&&B", 27)), run.Place("A&&B").image.Width());
    // Blanks inside the value are drawn; only the test for "nothing to print" trims.
    EXPECT_EQ(RoundUpTo8(Measure(U"  x", 27)), run.Place("  x").image.Width());

    // A text box with no height still sends its placement.
    EXPECT_BYTES(test::Bytes("<ESC>%0<ESC>H0002<ESC>V0001<ESC>GB020000"),
                 TextRun(Layout("RectWidth=20\nTEXT=\"x\"\n")).Commands());
}

TEST(HostFontText, ComposingErrorsStopTheRunWithTheSectionName) {
    // Passed as a printer key, this makes the record a,b a list of fields, so TEXT has to name a
    // field such as F1.
    const std::string delimited = "Format=Delimited\n";
    struct Case {
        const char* what;
        std::string keys;
    };
    const Case cases[] = {
        {"no TEXT key in a delimited layout", "FONTSIZE=10\n"},
        {"no BCTEXT key with BarcodeFix", "BarcodeFix=1\nTEXT=F1\n"},
        {"a field number that is no number", "TEXT=Fxy\n"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // All three causes give the same message; the section name is the only detail in it.
        EXPECT_EQ("format error: [T1]",
                  (test::CommandsError<HostFontText>(Layout(c.keys, delimited), "a,b")));
    }
    // In the fixed-length format the default template gives an empty value: nothing.
    EXPECT_EQ("", TextRun(Layout("FONTSIZE=10\n")).Commands("abc"));
}

TEST(HostFontText, Big5TextDrawsItsOwnGlyphs) {
    // 中 (A4A4) and 文 (A4E5) in a face that has no Chinese, and the face name in Big5.
    TextRun arial(Layout("FONTNAME=arial\nTEXT=1,10\n"));
    const MonoBitmap zhong = arial.Place("\xa4\xa4").image;
    const MonoBitmap wen = arial.Place("\xa4\xe5").image;
    EXPECT_FALSE(zhong == wen);
    // Two different images rule out a shared placeholder glyph, and the minimum ink and height
    // rule out a blank or a small mark.
    for (const MonoBitmap* glyph : {&zhong, &wen}) {
        const Ink ink = FindInk(*glyph);
        EXPECT_GT(ink.count, 60);
        EXPECT_GT(ink.bottom - ink.top, 18);
        EXPECT_LE(ink.right, Measure(U"中", 27));  // inside the character's own box
    }
    const Placement both = arial.Place("\xa4\xa4\xa4\xe5");
    // Four bytes must measure as two characters, so each Big5 pair is decoded before the text is
    // laid out.
    EXPECT_EQ(RoundUpTo8(2 * Measure(U"中", 27)), both.image.Width());

    // A byte pair that is no Big5 character draws as "?".
    EXPECT_TRUE(arial.Place("?").image == arial.Place("\xa3\xc0").image);

    // "細明體" names the Ming face.
    const MonoBitmap ming =
        TextRun(Layout("FONTNAME=\xb2\xd3\xa9\xfa\xc5\xe9\nTEXT=\"Ag\"\n")).Place().image;
    EXPECT_TRUE(ming == TextRun(Layout("FONTNAME=AR PL UMing TW\nTEXT=\"Ag\"\n")).Place().image);
    // Without this check the comparison above would also pass if both names fell back to the
    // default face.
    EXPECT_FALSE(ming == TextRun(Layout("TEXT=\"Ag\"\n")).Place().image);
}

TEST(HostFontText, WeightAndLines) {
    const std::string text = "FONTSIZE=15\nTEXT=\"Heavy line\"\n";
    const MonoBitmap normal = TextRun(Layout(text)).Place().image;
    struct Case {
        const char* what;
        std::string keys;
        bool heavier;
    };
    const Case cases[] = {
        {"FONTBOLD 7 is bold", "FONTBOLD=7\n", true},
        {"FONTBOLD 4 is normal", "FONTBOLD=4\n", false},
        {"an italic face", "FONTITALIC=1\n", false},
        {"only the low byte counts", "FONTITALIC=256\n", false},
    };
    // Ink is compared by ratio: bold needs over 15 percent more black dots, while the other rows
    // must stay within 10 percent of the normal text.
    const int normalInk = FindInk(normal).count;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const MonoBitmap image = TextRun(Layout(c.keys + text)).Place().image;
        if (c.heavier)
            EXPECT_GT(FindInk(image).count, normalInk * 1.15);
        else
            EXPECT_NEAR(normalInk, FindInk(image).count, normalInk * 0.1);
    }
    // Slanting hardly changes the amount of ink, so italics are proved by comparing images. 256
    // has a low byte of zero and must therefore give the upright face.
    EXPECT_FALSE(normal == TextRun(Layout("FONTITALIC=1\n" + text)).Place().image);
    EXPECT_TRUE(normal == TextRun(Layout("FONTITALIC=256\n" + text)).Place().image);

    // The underline is ink added below the baseline (the cell of 40-dot characters has its
    // baseline 36 dots down), as wide as the text.
    const MonoBitmap underlined = TextRun(Layout("FONTUNDERLINE=1\n" + text)).Place().image;
    const Ink all = FindInk(normal);
    for (int y = 0; y < normal.Height(); ++y) {
        for (int x = 0; x < normal.Width(); ++x) {
            // Each dot that differs must be black in the underlined image and lie below row 36, so
            // the underline may add ink but never move or erase a glyph. The assertion ends the
            // test at the first lost dot instead of reporting every one.
            if (underlined.IsBlack(x, y) != normal.IsBlack(x, y)) {
                EXPECT_GT(y, 36) << x << "," << y;
                ASSERT_TRUE(underlined.IsBlack(x, y));
            }
        }
    }
    // Looks only at the rows below the baseline, where the underline sets the left and right
    // limits, and allows 3 dots of difference from the text's own edges.
    const Ink line = FindInk(underlined, 0, 37, normal.Width(), normal.Height());
    EXPECT_LE(line.left, all.left + 3);
    EXPECT_GE(line.right, all.right - 3);
}

TEST(HostFontText, SameTextIsDrawnOnceAndGivesTheSameBytes) {
    test::TempDir pictures;
    LabelEnvironment env;
    // The numbered pictures written to this folder serve as a count of drawings.
    env.debugPngDir = pictures.Path();
    LabelCommandBuilder builder(env);
    builder.layout.LoadFromText(Layout("TEXT=1,5\nRotate=90\n"));
    const auto& text = static_cast<const HostFontText&>(builder.layout.objects.Items(0));

    const std::string first = builder.ObjectCommands(text, "Alpha");
    EXPECT_EQ(first, builder.ObjectCommands(text, "Alpha"));
    const std::string other = builder.ObjectCommands(text, "Omega");
    EXPECT_NE(first, other);
    // Going back to the first value must restore its bytes exactly, after another text has been
    // drawn in between.
    EXPECT_EQ(first, builder.ObjectCommands(text, "Alpha"));

    // The bytes are those of a fresh drawing (turned up from 0 mm: clamped to 1, sent as 2).
    std::string fresh;
    AppendGraphicPlacement(fresh, 0, 2, 2,
                           RenderHostFontText(builder.Context(), text, "Alpha", ""));
    EXPECT_BYTES(fresh, first);

    // Each drawing, and only a drawing, leaves a picture.
    EXPECT_TRUE(std::filesystem::exists(pictures / "T1-0001.png"));
    EXPECT_TRUE(std::filesystem::exists(pictures / "T1-0002.png"));
    EXPECT_TRUE(std::filesystem::exists(pictures / "T1-0003.png"));
    EXPECT_FALSE(std::filesystem::exists(pictures / "T1-0004.png"));
}

// Each drawing reuses the room of the one before it: every value still gives the bytes of a
// first drawing, whether it is wider, narrower or as wide as the last, with a box or without.
TEST(HostFontText, EachValueIsDrawnAsIfFirstInTheRoomOfTheLast) {
    for (const char* keys : {"TEXT=1,8\n", "TEXT=1,8\nRectWidth=30\nRectHeight=8\n"}) {
        SCOPED_TRACE(keys);
        TextRun run(Layout(keys));
        // The order matters: a wide value before a narrow one would reveal leftover ink or a stale
        // width, and Omega before Omegb changes only the last letter at equal width.
        for (const char* value : {"WWWWWWWW", "i", "Omega", "Omegb", "WWWWWWWW", "ii"}) {
            SCOPED_TRACE(value);
            // A new builder for each value has no earlier drawing to reuse, so its output is the
            // reference for the shared run.
            TextRun fresh(Layout(keys));
            EXPECT_BYTES(fresh.Commands(value), run.Commands(value));
        }
    }
}

}  // namespace
}  // namespace quern
