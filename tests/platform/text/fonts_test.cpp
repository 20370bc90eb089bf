// Metrics below are those of Liberation Sans (what "arial" finds), whose Windows ascent and
// descent are 1854 and 434 units of 2048 and whose capital height is 1409 units.
#include "platform/text/fonts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/graphics.h"

namespace quern {
namespace {

using test::FindInk;
using test::Ink;

// One engine for all the tests here, made at the first call. Tests hold several HostFont
// references from it at once, so asking for another font must leave the earlier ones valid.
FontEngine& Fonts() {
    static FontEngine fonts;
    return fonts;
}

// The sign of the height chooses its meaning: above zero it is the character height, below zero
// the height of the whole line cell, and zero asks for the default of 12 points.
FontRequest Arial(int height) {
    FontRequest r;
    r.family = "arial";
    r.height = height;
    return r;
}

// The text drawn on one line into an image that holds it.
MonoBitmap Draw(HostFont& font, std::u32string_view text, int extra = 0) {
    // The 16 extra columns are a margin of 8 on each side of the pen's start and end, so strokes
    // that reach past their advance width are kept. The image is exactly one line high, which
    // makes row 0 the top of the line and lets tests compare rows with Ascent and LineHeight
    // directly.
    MonoBitmap image(font.TextWidth(text, extra) + 16, font.LineHeight());
    font.DrawLine(image, text, 8, 0, extra, TextRect{0, 0, image.Width(), image.Height()});
    return image;
}

TEST(FontEngine, SizesFollowTheRequestedHeight) {
    struct Case {
        const char* what;
        int height;
        int wantAscent;
        int wantLine;
        double em;  // the character height the cell comes from
    };
    // The line height fits the rounded sum of ascent and descent, not the sum of rounded parts.
    // For 16 dots the ascent is 1854 × 16 / 2048 = 14.48, so 14, and the descent 3.39, yet the
    // line is 2288 × 16 / 2048 = 17.875, so 18. For a cell of 40 the ascent is 1854 × 40 / 2288 =
    // 32.4, so 32.
    const Case cases[] = {
        {"20 points: 27-dot characters", PointsToHeight(20), 24, 30, 27},
        {"21 points: 28-dot characters", PointsToHeight(21), 25, 31, 28},
        {"no size: 12 points", 0, 14, 18, 16},
        {"a cell 40 dots high", -40, 32, 40, 40 * 2048.0 / 2288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostFont& font = Fonts().Font(Arial(c.height));
        EXPECT_EQ(c.wantAscent, font.Ascent());
        EXPECT_EQ(c.wantLine, font.LineHeight());
        const Ink h = FindInk(Draw(font, U"H"));
        // A capital has a flat top and foot, so its ink height measures the scale: at 27 dots it
        // is 1409 × 27 / 2048 = 18.6, give or take one dot.
        EXPECT_NEAR(1409 * c.em / 2048, h.bottom - h.top, 1.0);
        EXPECT_EQ(font.Ascent(), h.bottom);  // standing on the baseline
    }
    // Both agree with 4/3 dots a point: 20 points make 26.67, rounded to 27, and 21 make exactly
    // 28.
    EXPECT_EQ(27, PointsToHeight(20));
    EXPECT_EQ(28, PointsToHeight(21));
}

TEST(FontEngine, AverageWidthScalesTheFaceHorizontally) {
    FontRequest narrow = Arial(-40);
    narrow.averageWidth = 10;
    HostFont& wide = Fonts().Font(Arial(-40));
    HostFont& scaled = Fonts().Font(narrow);
    const std::u32string_view text = U"The quick brown fox jumps over the lazy dog";
    // The face's average width is 1208 units: 10 dots means 10 × 2048 / 1208 dots an em
    // across, against 40 × 2048 / 2288 down.
    const double ratio = (10 * 2048.0 / 1208) / (40 * 2048.0 / 2288);
    // The ratio is 16.95 / 35.80, about 0.47. The tolerance is wide because both text widths are
    // whole dots.
    EXPECT_NEAR(ratio, static_cast<double>(scaled.TextWidth(text)) / wide.TextWidth(text), 0.06);
    // Only the horizontal scale may change: line height and capital height stay those of the
    // unscaled 40-dot cell.
    EXPECT_EQ(40, scaled.LineHeight());
    const Ink h = FindInk(Draw(scaled, U"H"));
    EXPECT_NEAR(1409 * (40 * 2048.0 / 2288) / 2048, h.bottom - h.top, 1.0);
}

TEST(FontEngine, ExtraSpacingFollowsEveryCharacter) {
    HostFont& font = Fonts().Font(Arial(27));
    // The last character gets its extra dots too, so three characters add 3 × 4 = 12. The
    // ideograph, which has to come from another face, counts as one character like the rest.
    EXPECT_EQ(font.TextWidth(U"a中b") + 3 * 4, font.TextWidth(U"a中b", 4));
    const Ink plain = FindInk(Draw(font, U"ii"));
    const Ink spaced = FindInk(Draw(font, U"ii", 6));
    // Ink shows only the gap between the two letters. The 6 dots after the second one are blank,
    // so the ink grows by 6 and not by 12.
    EXPECT_EQ(plain.right - plain.left + 6, spaced.right - spaced.left);
}

TEST(FontEngine, MissingCharactersComeFromAFaceThatHasThem) {
    for (const char* family : {"arial", "Times New Roman", "MingLiU", "DFKai-SB"}) {
        SCOPED_TRACE(family);
        FontRequest r = Arial(27);
        r.family = family;
        r.language = "zh-tw";
        HostFont& font = Fonts().Font(r);
        const MonoBitmap zhong = Draw(font, U"中");
        const MonoBitmap wen = Draw(font, U"文");
        const MonoBitmap missing = Draw(font, U"\U0010FFFD");  // no face has it: a box
        const Ink ink = FindInk(zhong);
        // Rules out a blank or nearly blank image, which could still pass the comparisons below.
        EXPECT_GT(ink.count, 60);
        EXPECT_GT(ink.bottom - ink.top, 18);  // an ideograph fills most of the em
        // Two different characters that both came out as the box would be equal, so this and the
        // two checks after it together show that each ideograph has a glyph of its own.
        EXPECT_FALSE(zhong == wen);
        EXPECT_FALSE(zhong == missing);
        EXPECT_FALSE(wen == missing);
    }
}

TEST(FontEngine, WindowsChineseFaceNamesFindTheirStandIns) {
    struct Case {
        const char* name;
        const char* standIn;
    };
    const Case cases[] = {
        {"MingLiU", "AR PL UMing TW"}, {"PMingLiU", "AR PL UMing TW"},
        {"細明體", "AR PL UMing TW"},  {"新細明體", "AR PL UMing TW"},
        {"標楷體", "AR PL UKai TW"},   {"DFKai-SB", "AR PL UKai TW"},
    };
    FontRequest arial = Arial(27);
    const MonoBitmap other = Draw(Fonts().Font(arial), U"Ag中");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontRequest named = arial, standIn = arial;
        named.family = c.name;
        standIn.family = c.standIn;
        const MonoBitmap image = Draw(Fonts().Font(named), U"Ag中");
        EXPECT_TRUE(image == Draw(Fonts().Font(standIn), U"Ag中"));
        EXPECT_FALSE(image == other);
    }
}

TEST(FontEngine, BoldIsHeavierAndItalicLeans) {
    struct Case {
        const char* what;
        const char* family;  // Liberation has bold and italic faces; the Ming face has neither
    };
    // Both ways to a style are covered: a face that has its own bold and italic files, and one
    // where the engine must thicken and slant the upright glyphs itself.
    for (const Case& c : {Case{"real faces", "arial"}, Case{"synthesised", "MingLiU"}}) {
        SCOPED_TRACE(c.what);
        FontRequest normal = Arial(40);
        normal.family = c.family;
        FontRequest bold = normal;
        bold.weight = 700;
        FontRequest italic = normal;
        italic.italic = true;
        const std::u32string_view text = U"Hill";
        const int normalInk = FindInk(Draw(Fonts().Font(normal), text)).count;
        // Bold must lay down over 15 percent more ink than the normal weight, so one or two stray
        // dots are not enough to pass.
        EXPECT_GT(FindInk(Draw(Fonts().Font(bold), text)).count, normalInk * 1.15);

        // The stems of "l" lean right: ink at the top sits further right than at the bottom.
        for (const auto* request : {&normal, &italic}) {
            HostFont& font = Fonts().Font(*request);
            const MonoBitmap l = Draw(font, U"l");
            const Ink ink = FindInk(l);
            // Looks only at the top three inked rows, and the next line at the bottom three. The
            // left edge of the stem in each gives the lean, and the upright face is measured the
            // same way to show that the method itself adds none.
            const int top = FindInk(l, 0, ink.top, l.Width(), ink.top + 3).left;
            const int bottom = FindInk(l, 0, ink.bottom - 3, l.Width(), ink.bottom).left;
            if (request == &italic)
                EXPECT_GE(top - bottom, 4);
            else
                EXPECT_LE(std::abs(top - bottom), 1);
        }
    }
}

TEST(FontEngine, UnderlineAndStrikeOutSpanTheLine) {
    FontRequest plain = Arial(27);
    FontRequest underlined = plain;
    underlined.underline = true;
    FontRequest struck = plain;
    struck.strikeOut = true;
    const std::u32string_view text = U"ab cd";
    HostFont& base = Fonts().Font(plain);
    const MonoBitmap without = Draw(base, text);
    for (const auto* request : {&underlined, &struck}) {
        SCOPED_TRACE(request == &underlined ? "underline" : "strike-out");
        HostFont& font = Fonts().Font(*request);
        const MonoBitmap with = Draw(font, text);
        // The loop below reads both images at the same dot, so they must be equally wide. It also
        // shows that the lines do not change the advance of the text.
        ASSERT_EQ(without.Width(), with.Width());
        MonoBitmap added(with.Width(), with.Height());
        for (int y = 0; y < with.Height(); ++y) {
            for (int x = 0; x < with.Width(); ++x)
                added.SetPixel(x, y, with.IsBlack(x, y) && !without.IsBlack(x, y));
        }
        const Ink line = FindInk(added);
        ASSERT_FALSE(line.Empty());
        // Draw starts the pen at column 8, so the line may not begin before it or run past the
        // text's width.
        EXPECT_GE(line.left, 8);
        EXPECT_LE(line.right, 8 + font.TextWidth(text));
        EXPECT_GE(line.right - line.left, font.TextWidth(text) - 8);  // under the space too
        if (request == &underlined) {
            // Ascent is the first row under the baseline, so a strict comparison leaves at least
            // that row free between the letters and the line.
            EXPECT_GT(line.top, font.Ascent());  // below the baseline
            EXPECT_LE(line.bottom, font.LineHeight());
        } else {
            EXPECT_LT(line.bottom, font.Ascent());  // through the lower-case letters
            EXPECT_GT(line.top, font.Ascent() - 15);
        }
    }
}

// Text is drawn a byte of the image at a time: wherever the pen and the clip edges fall within
// a byte, the clipped drawing must be the unclipped one cut to the clip rectangle.
TEST(FontEngine, ClippedTextIsTheWholeTextCutToTheClip) {
    // For each size and pen position the text is drawn once without a limiting clip, then once for
    // each clip rectangle into a fresh image.
    for (const int size : {23, 90}) {  // glyphs narrower and wider than a 64-bit word
        FontRequest request = Arial(size);
        request.italic = true;  // glyphs that reach left of the pen
        request.underline = true;
        HostFont& font = Fonts().Font(request);
        const std::u32string_view text = U"fjWg|i_";
        // The spare columns and rows let glyph parts land outside the text's own box, three rows
        // above and three below, without leaving the image.
        const int width = font.TextWidth(text) + 40, height = font.LineHeight() + 6;
        // From -13 to 9 the pen meets each of the eight bit positions of a byte at least twice,
        // and the negative values start the text left of the image.
        for (int pen = -13; pen <= 9; pen += 1) {
            MonoBitmap whole(width, height);
            font.DrawLine(whole, text, pen, 3, 0, TextRect{0, 0, width, height});
            // With a blank drawing every comparison below would hold and prove nothing.
            ASSERT_FALSE(FindInk(whole).Empty());
            for (const TextRect clip :
                 {TextRect{0, 0, width, height}, TextRect{3, 5, 17, 20}, TextRect{9, 0, 10, height},
                  TextRect{-5, -5, 61, 14}, TextRect{15, 11, 100, height + 9},
                  TextRect{24, 0, 24, 9}, TextRect{37, 2, width - 3, height - 1}}) {
                SCOPED_TRACE(testing::Message()
                             << "size " << size << ", pen " << pen << ", clip " << clip.left << ","
                             << clip.top << "-" << clip.right << "," << clip.bottom);
                MonoBitmap clipped(width, height);
                font.DrawLine(clipped, text, pen, 3, 0, clip);
                MonoBitmap want(width, height);
                // Some clips reach outside the image, so the copy is limited to the part they
                // share. The rectangle from 24 to 24 has no columns, and then nothing at all may
                // be drawn.
                for (int y = std::max(clip.top, 0); y < std::min(clip.bottom, height); ++y) {
                    for (int x = std::max(clip.left, 0); x < std::min(clip.right, width); ++x)
                        want.SetPixel(x, y, whole.IsBlack(x, y));
                }
                ASSERT_EQ(want, clipped);  // padding bits of the rows included
            }
        }
    }
}

// Lines of text found in an image: bands of one line height holding ink.
int InkLines(const MonoBitmap& image, const HostFont& font) {
    int lines = 0;
    for (int top = 0; top < image.Height(); top += font.LineHeight()) {
        // Bands start at row 0, so the count holds only for text drawn from the top of the image,
        // and an empty line is not counted.
        if (!FindInk(image, 0, top, image.Width(), top + font.LineHeight()).Empty())
            ++lines;
    }
    return lines;
}

TEST(FontEngine, TextBoxBreaksLinesAndClips) {
    HostFont& font = Fonts().Font(Arial(27));
    // Widths are measured with the font itself, so the cases can sit two dots on either side of
    // the point where a line breaks: with 2 more, two words share a line; with 2 less, each word
    // stands alone.
    const int twoWords = font.TextWidth(U"aaa aaa");
    const int threeIdeographs = font.TextWidth(U"中文中");
    struct Case {
        const char* what;
        std::u32string text;
        int width;
        bool wordBreak;
        int wantLines;
        bool wantFits;  // whether DrawTextBox says that nothing was cut
    };
    const Case cases[] = {
        {"words that fit stay on one line", U"aaa aaa aaa", 400, true, 1, true},
        {"the word that does not fit starts the next line", U"aaa aaa aaa", twoWords + 2, true, 2,
         true},
        {"every word on a line of its own", U"aaa aaa aaa", twoWords - 2, true, 3, true},
        {"without word breaking the line is clipped", U"aaa aaa aaa", twoWords + 2, false, 1,
         false},
        {"trailing spaces past the edge cut nothing", U"aaa aaa        ", twoWords + 2, false, 1,
         true},
        {"CJK text breaks between characters", U"中文中文中文", threeIdeographs + 1, true, 2, true},
        {"a word wider than the box stands alone", U"abcdefghijkl mn", 30, true, 2, false},
        {"line breaks always end a line", U"ab\r\ncd\nef\rgh", 400, false, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image is 40 columns wider than the box, so ink that escapes on the right is seen,
        // and five lines high, so even the four-line case is not cut at the bottom.
        MonoBitmap image(c.width + 40, font.LineHeight() * 5);
        const TextRect rect{0, 0, c.width, image.Height()};
        EXPECT_EQ(c.wantFits,
                  font.DrawTextBox(image, c.text, rect, TextAlign::Left, c.wordBreak, 0));
        EXPECT_EQ(c.wantLines, InkLines(image, font));
        EXPECT_LE(FindInk(image).right, c.width);  // nothing right of the box
    }
    // Clipped at the bottom too.
    MonoBitmap image(200, 60);
    // The 27-dot font needs a line of 30 rows, its capitals ending at row 24, while the box has
    // 20. The image is 60 high, so the cut at exactly row 20 comes from the box.
    EXPECT_FALSE(
        font.DrawTextBox(image, U"Hg", TextRect{0, 0, 200, 20}, TextAlign::Left, false, 0));
    EXPECT_EQ(20, FindInk(image).bottom);
}

TEST(FontEngine, EachLineIsAlignedOnItsOwn) {
    HostFont& font = Fonts().Font(Arial(27));
    const TextRect rect{0, 0, 150, 200};
    for (TextAlign align : {TextAlign::Left, TextAlign::Right, TextAlign::Centre}) {
        // Ten columns wider than the box, so text aligned to the image instead of the box ends up
        // in the wrong place.
        MonoBitmap image(160, 200);
        font.DrawTextBox(image, U"HHHHH\nH", rect, align, false, 0);
        const Ink first = FindInk(image, 0, 0, 160, font.LineHeight());
        const Ink second = FindInk(image, 0, font.LineHeight(), 160, 2 * font.LineHeight());
        const int hWidth = font.TextWidth(U"H");
        switch (align) {
            case TextAlign::Left:
                EXPECT_LE(first.left, 3);
                EXPECT_LE(second.left, 3);
                break;
            case TextAlign::Right:
                EXPECT_GE(first.right, 150 - 3);
                EXPECT_LE(first.right, 150);
                // Both lines end in the same letter, so their ink must stop at the same column
                // whatever blank space the glyph has on its right.
                EXPECT_EQ(first.right, second.right);
                break;
            case TextAlign::Centre:
                EXPECT_NEAR(75, (first.left + first.right) / 2.0, 2);
                EXPECT_NEAR(75, (second.left + second.right) / 2.0, 2);
                // The five-letter line starts about two and a half letter widths left of the
                // centre. A short line that merely took over that left edge would fail here.
                EXPECT_GT(second.left, 75 - hWidth);
                break;
        }
    }
}

}  // namespace
}  // namespace quern
