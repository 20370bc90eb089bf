/*
 * Does the pixel work on colour and palette pictures: allocation, scaling, and reduction to the
 * halftone palette or to black and white. Both StretchDraw overloads first work out which source
 * columns and rows each target column and row stands for, then fill the target from those tables.
 * HalftoneIndex computes a position in the order that MakeHalftonePalette lays down, so the two
 * must change together. ToMonochrome turns a palette image into a MonoBitmap.
 */
#include "platform/images/image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace quern {

void CheckPictureSize(std::int64_t width, std::int64_t height, std::string_view source) {
    // The sides are tested first, so the product of two accepted sides is at most 2^32 and fits.
    // 65536 x 4096 is exactly the pixel cap and passes; 65536 x 4097 raises.
    if (width <= kMaxPictureSide && height <= kMaxPictureSide &&
        width * height <= kMaxPicturePixels)
        return;
    const std::string name = source.empty() ? std::string() : " \"" + std::string(source) + "\"";
    throw QuernError("Q306", {{"name", name},
                              {"width", static_cast<long long>(width)},
                              {"height", static_cast<long long>(height)},
                              {"side", static_cast<long long>(kMaxPictureSide)},
                              {"pixels", static_cast<long long>(kMaxPicturePixels)}});
}

ColorImage::ColorImage(int width, int height) {
    // Unless both sides are positive the image stays 0 x 0; a MonoBitmap would keep the other
    // side.
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
        rgb_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0xFF);
    }
}

void ColorImage::Resize(int width, int height) {
    ColorImage grown(width, height);
    const int w = std::min(width, width_), h = std::min(height, height_);
    // Copied row by row, because a new width moves the offset at which each row starts.
    for (int y = 0; y < h; ++y)
        std::copy_n(Row(y), static_cast<std::size_t>(w) * 3, grown.Row(y));
    *this = std::move(grown);
}

IndexedImage::IndexedImage(int width, int height, std::vector<Rgb> palette, std::uint8_t fill)
    : palette_(std::move(palette)) {
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
        index_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    }
}

int WidthOf(const AnyImage& image) {
    return std::visit([](const auto& i) { return i.Width(); }, image);
}

int HeightOf(const AnyImage& image) {
    return std::visit([](const auto& i) { return i.Height(); }, image);
}

namespace {

constexpr int kLevels = 6;
constexpr int kLevelStep = 51;

// The level index nearest to a channel value (ties go up; 230 and more give the top level).
int NearestLevel(std::uint8_t v) {
    // Adding 25 before the division rounds to the nearest level: 25 gives 0, 26 gives 1, 229 gives
    // 4, and 255 gives 5, the top index.
    return (v + kLevelStep / 2) / kLevelStep;
}

std::vector<Rgb> MakeHalftonePalette() {
    std::vector<Rgb> palette;
    palette.reserve(kLevels * kLevels * kLevels);
    for (int r = 0; r < kLevels; ++r) {
        for (int g = 0; g < kLevels; ++g) {
            // Blue varies fastest and red slowest, which puts each colour at (r * 6 + g) * 6 + b,
            // the index HalftoneIndex computes.
            for (int b = 0; b < kLevels; ++b) {
                palette.push_back({static_cast<std::uint8_t>(r * kLevelStep),
                                   static_cast<std::uint8_t>(g * kLevelStep),
                                   static_cast<std::uint8_t>(b * kLevelStep)});
            }
        }
    }
    return palette;
}

// For each target coordinate, the first source coordinate it shows and the end of the source
// coordinates merged into it: [first, end), never empty. Enlarging repeats, reducing drops.
struct Span {
    int first;
    int end;
};

std::vector<Span> StretchSpans(int source, int target) {
    std::vector<Span> spans(static_cast<std::size_t>(std::max(target, 0)));
    for (int t = 0; t < target; ++t) {
        // Source 5 onto target 2 gives [0,2) and [2,5), so each source coordinate is covered once.
        // Source 2 onto target 5 gives the first coordinates 0, 0, 0, 1, 1. The 64-bit product
        // keeps large sizes from overflowing.
        const auto first = static_cast<int>(static_cast<std::int64_t>(t) * source / target);
        const auto next = static_cast<int>(static_cast<std::int64_t>(t + 1) * source / target);
        // When enlarging, next can equal first; the max keeps one coordinate in the span. As t is
        // below target, first stays below source and the end never passes it.
        spans[static_cast<std::size_t>(t)] = {first, std::max(next, first + 1)};
    }
    return spans;
}

// Any black dot of the source block that the target dot stands for.
bool AnyBlack(const MonoBitmap& source, const Span& xs, const Span& ys) {
    for (int y = ys.first; y < ys.end; ++y) {
        for (int x = xs.first; x < xs.end; ++x) {
            if (source.IsBlack(x, y))
                return true;
        }
    }
    return false;
}

// The palette entry nearest to the colour (squared distance; the first of equals).
std::uint8_t NearestIndex(const std::vector<Rgb>& palette, Rgb c) {
    std::uint8_t best = 0;
    // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first entry
    // always replaces it. An empty palette leaves the result at 0.
    int bestDistance = 1 << 30;
    // The result is one byte, so entries from 256 on could not be named.
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
        const int dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

}  // namespace

const std::vector<Rgb>& HalftonePalette() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Rgb> palette = MakeHalftonePalette();
    return palette;
}

std::uint8_t HalftoneIndex(Rgb c) {
    // White is (5 * 6 + 5) * 6 + 5 = 215, the last entry; pure red is 5 * 36 = 180.
    return static_cast<std::uint8_t>((NearestLevel(c.r) * kLevels + NearestLevel(c.g)) * kLevels +
                                     NearestLevel(c.b));
}

IndexedImage HalftoneImage(int width, int height) {
    return IndexedImage(width, height, HalftonePalette(), HalftoneIndex(kWhite));
}

IndexedImage HalftoneReduce(const ColorImage& image) {
    IndexedImage out = HalftoneImage(image.Width(), image.Height());
    for (int y = 0; y < out.Height(); ++y) {
        const std::uint8_t* in = image.Row(y);
        std::uint8_t* row = out.Row(y);
        for (int x = 0; x < out.Width(); ++x, in += 3)
            row[x] = HalftoneIndex({in[0], in[1], in[2]});
    }
    return out;
}

void StretchDraw(const AnyImage& picture, IndexedImage& target) {
    const int sw = WidthOf(picture), sh = HeightOf(picture);
    // With nothing to draw or nowhere to draw it, the target keeps its pixels.
    if (sw <= 0 || sh <= 0 || target.Empty())
        return;
    const std::vector<Span> xs = StretchSpans(sw, target.Width());
    const std::vector<Span> ys = StretchSpans(sh, target.Height());
    // Compared by value, once per call. The halftone levels are independent in each channel, so
    // rounding each channel finds the same entry as the search through the palette, without the
    // loop.
    const bool halftone = target.Palette() == HalftonePalette();
    const auto nearest = [&](Rgb c) {
        return halftone ? HalftoneIndex(c) : NearestIndex(target.Palette(), c);
    };
    const std::uint8_t black = nearest(kBlack), white = nearest(kWhite);

    if (const auto* mono = std::get_if<MonoBitmap>(&picture)) {
        for (int y = 0; y < target.Height(); ++y) {
            std::uint8_t* row = target.Row(y);
            for (int x = 0; x < target.Width(); ++x)
                row[x] = AnyBlack(*mono, xs[x], ys[y]) ? black : white;
        }
    } else if (const auto* indexed = std::get_if<IndexedImage>(&picture)) {
        // Each index is matched once instead of once per pixel. All 256 are filled because a pixel
        // may hold an index past the palette's end, which Colour gives as black.
        std::array<std::uint8_t, 256> map{};
        for (int i = 0; i < 256; ++i)
            map[i] = nearest(indexed->Colour(static_cast<std::uint8_t>(i)));
        for (int y = 0; y < target.Height(); ++y) {
            const std::uint8_t* in = indexed->Row(ys[y].first);
            std::uint8_t* row = target.Row(y);
            // Only the first coordinate of each span is read here; AnyBlack alone looks at the
            // whole span, so that thin black lines survive reduction.
            for (int x = 0; x < target.Width(); ++x)
                row[x] = map[in[xs[x].first]];
        }
    } else {
        const auto& colour = std::get<ColorImage>(picture);
        for (int y = 0; y < target.Height(); ++y) {
            std::uint8_t* row = target.Row(y);
            for (int x = 0; x < target.Width(); ++x)
                row[x] = nearest(colour.Pixel(xs[x].first, ys[y].first));
        }
    }
}

void StretchDraw(const ColorImage& picture, ColorImage& canvas, int x, int y, int w, int h) {
    if (picture.Empty() || w <= 0 || h <= 0)
        return;
    // The spans cover the full rectangle, not its visible part, so clipping cuts the picture
    // without changing its scale.
    const std::vector<Span> xs = StretchSpans(picture.Width(), w);
    const std::vector<Span> ys = StretchSpans(picture.Height(), h);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, canvas.Width()), y1 = std::min(y + h, canvas.Height());
    for (int ty = y0; ty < y1; ++ty) {
        // Subtracting x turns a canvas column into a rectangle column: with x = -2, canvas column
        // 0 shows rectangle column 2.
        for (int tx = x0; tx < x1; ++tx)
            canvas.SetPixel(tx, ty, picture.Pixel(xs[tx - x].first, ys[ty - y].first));
    }
}

MonoBitmap ToMonochrome(const IndexedImage& image) {
    // The near-white test is made once for each possible index, including those past the palette's
    // end, which count as black.
    std::array<bool, 256> white{};
    for (int i = 0; i < 256; ++i)
        white[i] = IsNearWhite(image.Colour(static_cast<std::uint8_t>(i)));
    // Raises when the image is beyond MonoBitmap's caps, which IndexedImage does not check itself.
    MonoBitmap out(image.Width(), image.Height());
    for (int y = 0; y < out.Height(); ++y) {
        const std::uint8_t* in = image.Row(y);
        std::uint8_t* row = out.Row(y);
        for (int x = 0; x < out.Width(); ++x) {
            // The new bitmap is all white, so only black pixels need work, by clearing their bit:
            // x = 10 clears 0x20 in byte 1.
            if (!white[in[x]])
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
        }
    }
    return out;
}

}  // namespace quern
