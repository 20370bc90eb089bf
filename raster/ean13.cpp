/*
 * Draws an EAN-13 symbol as a one-bit picture, with or without its digits beneath. DrawEAN13Bitmap
 * gets the digit string from AppendCheckDigit, has Ean13Modules turn it into 95 modules, draws
 * these one column wide and lets StretchBarsToWidth bring them to the asked width. For a readable
 * symbol it then copies the bars into a wider picture and draws the text there, so that the
 * characters are not stretched with the bars.
 */
#include "raster/ean13.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fields/check_digit.h"
#include "fields/numtext.h"

namespace quern {

namespace {

// Number sets A, B and C: the seven modules of each digit, 1 = bar.
// Source: GS1 General Specifications, EAN/UPC symbol encodation tables.
constexpr std::array<const char*, 10> kSetA = {
    "0001101", "0011001", "0010011", "0111101", "0100011",
    "0110001", "0101111", "0111011", "0110111", "0001011",
};
constexpr std::array<const char*, 10> kSetB = {
    "0100111", "0110011", "0011011", "0100001", "0011101",
    "0111001", "0000101", "0010001", "0001001", "0010111",
};
constexpr std::array<const char*, 10> kSetC = {
    "1110010", "1100110", "1101100", "1000010", "1011100",
    "1001110", "1010000", "1000100", "1001000", "1110100",
};
// The number sets of the left half's six digits, chosen by the leading digit (same source).
constexpr std::array<const char*, 10> kLeftHalfSets = {
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA",
};

// Guard bars: start 101 (modules 0-2), centre 01010 (45-49), end 101 (92-94).
constexpr std::array<int, 6> kGuardColumns = {0, 2, 46, 48, 92, 94};
constexpr int kModules = 95;
constexpr int kLeftData = 3;    // first module of the left half's digits
constexpr int kRightData = 50;  // first module of the right half's digits
constexpr int kMinBarHeight = 8;

void SetModules(std::array<bool, 95>& modules, int first, const char* pattern) {
    for (int k = 0; k < 7; ++k)
        modules[static_cast<std::size_t>(first + k)] = pattern[k] == '1';
}

}  // namespace

// Digits must be 0 to 9, as they index the tables. The first one gets no modules of its own: the
// choice of sets carries it, so a leading 4 makes the left half ABAABB. The halves fill modules
// 3-44 and 50-91, between the guards.
std::array<bool, 95> Ean13Modules(const std::array<int, 13>& digits) {
    std::array<bool, 95> modules{};
    for (int column : kGuardColumns)
        modules[static_cast<std::size_t>(column)] = true;
    const char* sets = kLeftHalfSets[static_cast<std::size_t>(digits[0])];
    for (int i = 0; i < 6; ++i) {
        const auto d = static_cast<std::size_t>(digits[static_cast<std::size_t>(1 + i)]);
        SetModules(modules, kLeftData + 7 * i, sets[i] == 'A' ? kSetA[d] : kSetB[d]);
        SetModules(modules, kRightData + 7 * i, kSetC[static_cast<std::size_t>(digits[7 + i])]);
    }
    return modules;
}

// An output column is black if a source column it covers is black, so narrowing loses no bar,
// though it may close spaces. From 95 to 190 each module gives two columns; from 95 to 50, column
// 1 covers modules 1 and 2.
MonoBitmap StretchBarsToWidth(const MonoBitmap& image, std::int32_t width) {
    const int source = image.Width();
    MonoBitmap out(std::max(width, 0), image.Height());
    if (width <= 0 || source <= 0)
        return out;
    for (int x = 0; x < width; ++x) {
        const auto from = static_cast<int>(static_cast<long long>(x) * source / width);
        // At least one source column, since the range can come out empty when widening.
        const auto to =
            std::max(from + 1, static_cast<int>(static_cast<long long>(x + 1) * source / width));
        for (int y = 0; y < image.Height(); ++y) {
            for (int s = from; s < to; ++s) {
                if (image.IsBlack(s, y)) {
                    out.SetPixel(x, y, true);
                    break;
                }
            }
        }
    }
    return out;
}

MonoBitmap DrawEAN13Bitmap(std::string_view value, const Ean13Drawing& drawing, FontEngine& fonts) {
    // The code below reads 13 characters of v, so it must be at least that long.
    const std::string v = AppendCheckDigit(1, value);
    std::array<int, 13> digits{};
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = IntFromText(std::string_view(v).substr(i, 1));

    const int h = std::max(drawing.height, kMinBarHeight);
    // Height 60 with an extension of 5 gives bars of 60, guards of 65 and a picture of 69 rows;
    // without digits all are 60.
    const int guard = drawing.readable ? h + drawing.guardBarExtension : h;
    MonoBitmap image(kModules, drawing.readable ? h + drawing.guardBarExtension + 4 : h);
    const std::array<bool, 95> modules = Ean13Modules(digits);
    for (int x = 0; x < kModules; ++x) {
        if (!modules[static_cast<std::size_t>(x)])
            continue;
        const bool isGuard =
            std::find(kGuardColumns.begin(), kGuardColumns.end(), x) != kGuardColumns.end();
        image.FillRect(x, 0, 1, isGuard ? guard : h, true);
    }
    MonoBitmap bars = StretchBarsToWidth(image, drawing.width);
    if (!drawing.readable)
        return bars;

    HostFont& font = fonts.Font(drawing.font);
    const std::u32string text(v.begin(), v.begin() + 13);
    // Room on the left for the first digit, which stands outside the bars; they start at column a
    // + 1.
    const int a = font.TextWidth(std::u32string_view(text).substr(0, 1)) + 2;
    const int s = bars.Width();
    // Modules 4 and 50 scaled to the stretched width, plus the margin: at width 190, with a = 12
    // and fontLeft 0, the halves' text starts at 20 and 112.
    const int xLeft = static_cast<int>(std::floor(s / 95.0 * 4 + 0.5)) + a + drawing.fontLeft;
    const int xRight = static_cast<int>(std::floor(s / 95.0 * 50 + 0.5)) + a + drawing.fontLeft;
    const int y = h + drawing.fontTop;

    MonoBitmap label(s + a + 1, image.Height());
    for (int yy = 0; yy < bars.Height(); ++yy) {
        for (int xx = 0; xx < s; ++xx) {
            if (bars.IsBlack(xx, yy))
                label.SetPixelClipped(a + 1 + xx, yy, true);
        }
    }
    const TextRect all{0, 0, label.Width(), label.Height()};
    const std::u32string_view digitsText(text);
    font.DrawLine(label, digitsText.substr(0, 1), 0, y, 0, all);
    font.DrawLine(label, digitsText.substr(1, 6), xLeft, y, 0, all);
    font.DrawLine(label, digitsText.substr(7, 6), xRight, y, 0, all);
    return label;
}

}  // namespace quern
