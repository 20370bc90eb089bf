#include "raster/graphicdata.h"

#include "fields/numtext.h"

namespace quern {

std::int32_t RoundUpTo8(std::int32_t n) {
    const std::int32_t r = n % 8;
    if (r <= 0)
        return n;
    return (n / 8) * 8 + 8;
}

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

std::string BitmapToGraphicData(const MonoBitmap& image) {
    const int n = image.Width() / 8;
    std::string data;
    if (n <= 0 || image.Height() <= 0)
        return data;
    data.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(image.Height()));
    char* out = data.data();
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = image.Row(y);
        for (int i = 0; i < n; ++i)
            *out++ = static_cast<char>(~row[i]);
    }
    return data;
}

}  // namespace quern
