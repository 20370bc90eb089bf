/*
 * Turns the printer commands a test receives back into checkable facts: bitmaps with their
 * positions, ink bounds and barcode text. ParsePlacements walks the bytes with one cursor that
 * Digits advances and At merely looks at; OnlyPlacement adds a check that nothing surrounds the
 * single sequence. FindInk and ReadEan13 then work on a decoded bitmap. The macro has to come
 * before the ZXing header, because it makes text() return std::string, which ReadEan13 relies on.
 */
#define ZX_USE_UTF8
#include "support/graphics.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace quern::test {

namespace {

// Reads fixed-width decimal and leaves pos behind it: "0120" builds 0, 1, 12, 120. It stops early
// at the end of the bytes, so pos never passes bytes.size(), which At needs because substr throws
// beyond that.
int Digits(std::string_view bytes, std::size_t& pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count && pos < bytes.size(); ++i, ++pos)
        value = value * 10 + (bytes[pos] - '0');
    return value;
}

bool At(std::string_view bytes, std::size_t pos, std::string_view what) {
    return bytes.substr(pos, what.size()) == what;
}

}  // namespace

std::vector<Placement> ParsePlacements(std::string_view bytes) {
    std::vector<Placement> out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!At(bytes, pos, "\x1B%")) {
            ++pos;
            continue;
        }
        Placement p;
        pos += 2;
        p.rotation = Digits(bytes, pos, 1);
        // On a mismatch the cursor stays where it is, so the scan resumes at this very byte and
        // can still recognise a new ESC "%" there.
        if (!At(bytes, pos, "\x1BH"))
            continue;
        pos += 2;
        p.h = Digits(bytes, pos, 4);
        if (!At(bytes, pos, "\x1BV"))
            continue;
        pos += 2;
        p.v = Digits(bytes, pos, 4);
        if (!At(bytes, pos, "\x1BGB"))
            continue;
        pos += 3;
        p.bytesPerRow = Digits(bytes, pos, 3);
        p.bands = Digits(bytes, pos, 3);
        // Width is counted in bytes and height in bands of 8 dot rows: www 002 and hhh 003 give 2
        // × 3 × 8 = 48 bytes, a picture of 16 × 24 dots.
        p.dataLength = static_cast<std::size_t>(p.bytesPerRow) * p.bands * 8;
        EXPECT_LE(pos + p.dataLength, bytes.size()) << "graphic data cut short";
        // EXPECT_LE records the failure but lets the function go on, so this return is what keeps
        // the loops below from reading past the end.
        if (pos + p.dataLength > bytes.size())
            return out;
        p.image = MonoBitmap(p.bytesPerRow * 8, p.bands * 8);
        for (int y = 0; y < p.bands * 8; ++y) {
            for (int x = 0; x < p.bytesPerRow * 8; ++x) {
                const auto b = static_cast<unsigned char>(bytes[pos + y * p.bytesPerRow + x / 8]);
                // The highest bit is the leftmost dot: x = 10 is bit 0x20 of the row's second
                // byte.
                if ((b & (0x80 >> (x % 8))) != 0)
                    p.image.SetPixel(x, y, true);
            }
        }
        // Stepping over the data keeps picture bytes that happen to look like ESC "%" from being
        // taken for commands.
        pos += p.dataLength;
        out.push_back(std::move(p));
    }
    return out;
}

Placement OnlyPlacement(std::string_view commands) {
    const std::vector<Placement> all = ParsePlacements(commands);
    EXPECT_EQ(1u, all.size());
    if (all.size() != 1)
        return {};
    // ESC "%" r, ESC "H" hhhh, ESC "V" vvvv, ESC "GB" wwwhhh, then the data.
    EXPECT_EQ(commands.size(), 3u + 6 + 6 + 9 + all[0].dataLength);
    return all[0];
}

Ink FindInk(const MonoBitmap& image) {
    return FindInk(image, 0, 0, image.Width(), image.Height());
}

Ink FindInk(const MonoBitmap& image, int left, int top, int right, int bottom) {
    // The bounds start inside out, so the first black dot sets all four: a lone dot at (3, 5)
    // gives 3, 5, 4, 6. Without ink they would stay inverted, hence the reset to zeros below.
    Ink ink{right, bottom, left, top, 0};
    for (int y = std::max(top, 0); y < std::min(bottom, image.Height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.Width()); ++x) {
            if (!image.IsBlack(x, y))
                continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    if (ink.count == 0)
        ink = Ink{};
    return ink;
}

std::string ReadEan13(const MonoBitmap& image) {
    constexpr int kQuiet = 24;
    const int w = image.Width() + 2 * kQuiet, h = image.Height() + 2 * kQuiet;
    // One luminance byte per dot, starting all white (255), so the margin needs no drawing; a 100
    // × 50 image becomes 148 × 98.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 255);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.IsBlack(x, y))
                grey[static_cast<std::size_t>(y + kQuiet) * w + x + kQuiet] = 0;
        }
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13);
    hints.setTryHarder(true);
    const ZXing::Result result =
        ZXing::ReadBarcode(ZXing::ImageView(grey.data(), w, h, ZXing::ImageFormat::Lum), hints);
    return result.isValid() ? result.text() : std::string();
}

}  // namespace quern::test
