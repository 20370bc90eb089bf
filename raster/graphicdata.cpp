/*
 * Turns 1-bit images into the printer's graphic bytes, with helpers to rotate them and round sizes
 * up to whole bytes. AppendGraphicData does the packing and BitmapToGraphicData wraps it for a
 * fresh string. It drops a part byte at the right edge, so a caller that needs every column must
 * make the width a multiple of 8 first, as RoundUpTo8 does.
 */
#include "raster/graphicdata.h"

#include "fields/numtext.h"

namespace quern {

std::int32_t RoundUpTo8(std::int32_t n) {
    // The remainder takes the sign of n, so one test covers zero, negatives and exact multiples;
    // 13 leaves 5 and gives 8 + 8 = 16.
    const std::int32_t r = n % 8;
    if (r <= 0)
        return n;
    return (n / 8) * 8 + 8;
}

// Only black dots are copied, onto a new bitmap that starts white. Codes 1 and 3 swap the sides.
// In a picture 3 wide and 2 high, code 1 takes the top right dot (2, 0) to (0, 0), and code 3
// takes the top left dot (0, 0) to (1, 0).
MonoBitmap RotateBitmap(const MonoBitmap& image, std::int32_t code) {
    const int w = image.Width(), h = image.Height();
    MonoBitmap out;
    switch (code) {
        case 1:
            out = MonoBitmap(h, w);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (image.IsBlack(x, y))
                        out.SetPixel(y, w - 1 - x, true);
                }
            }
            break;
        case 2:
            out = MonoBitmap(w, h);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (image.IsBlack(x, y))
                        out.SetPixel(w - 1 - x, h - 1 - y, true);
                }
            }
            break;
        case 3:
            out = MonoBitmap(h, w);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (image.IsBlack(x, y))
                        out.SetPixel(h - 1 - y, x, true);
                }
            }
            break;
        default:
            break;
    }
    return out;
}

namespace {

// The printer's bytes of COUNT stored bytes: the image stores ink as 0.
void Invert(char* out, const std::uint8_t* from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>(~from[i]);
}

}  // namespace

void AppendGraphicData(std::string& out, const MonoBitmap& image) {
    // A width of 20 gives 2 bytes a row; under 8 dots nothing is appended.
    const int n = image.Width() / 8;
    if (n <= 0 || image.Height() <= 0)
        return;
    const auto rowBytes = static_cast<std::size_t>(n);
    const auto rows = static_cast<std::size_t>(image.Height());
    const std::size_t at = out.size();
    out.resize(at + rowBytes * rows);
    // Taken after the resize, which may move the string's storage.
    char* to = out.data() + at;
    // Rows without a part byte lie one after the other, as the data does.
    if (image.Stride() == n) {
        Invert(to, image.Row(0), rowBytes * rows);
        return;
    }
    // Here a stored row is longer than what is sent, so each row is fetched by itself to skip its
    // tail.
    for (std::size_t y = 0; y < rows; ++y)
        Invert(to + y * rowBytes, image.Row(static_cast<int>(y)), rowBytes);
}

std::string BitmapToGraphicData(const MonoBitmap& image) {
    std::string data;
    AppendGraphicData(data, image);
    return data;
}

}  // namespace quern
