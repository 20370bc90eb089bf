// Colour and palette images beside the 1-bit MonoBitmap, and the few drawing operations the
// host-drawn objects use: nearest-neighbour stretching, the reduction to the halftone palette
// and the reduction to black and white. Rows are numbered from 0 at the top; new images, and
// areas added by a resize, are white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/images/bitmap.h"

namespace quern {

struct Rgb {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// The largest picture read from a file: no label comes near it (65536 dots are more than 2.7 m
// at 600 dots an inch), and it keeps a damaged or hostile header from asking for gigabytes.
inline constexpr std::int64_t kMaxPictureSide = 65536;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 28;
// Raises a message naming `source` (a file name; may be empty) when a picture of that size
// is beyond those caps. Call it before allocating the picture.
void CheckPictureSize(std::int64_t width, std::int64_t height, std::string_view source);

// 24 bits a pixel, stored red, green, blue.
class ColorImage {
  public:
    ColorImage() = default;
    ColorImage(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    std::uint8_t* Row(int y) { return rgb_.data() + Offset(0, y); }
    const std::uint8_t* Row(int y) const { return rgb_.data() + Offset(0, y); }
    Rgb Pixel(int x, int y) const {
        const std::uint8_t* p = rgb_.data() + Offset(x, y);
        return {p[0], p[1], p[2]};
    }
    void SetPixel(int x, int y, Rgb c) {
        std::uint8_t* p = rgb_.data() + Offset(x, y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    // New size; kept pixels stay where they are, new areas are white.
    void Resize(int width, int height);

    bool operator==(const ColorImage&) const = default;

  private:
    std::size_t Offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               3;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

// 8 bits a pixel: an index into a palette of at most 256 colours. An index past the end of
// the palette shows black.
class IndexedImage {
  public:
    IndexedImage() = default;
    IndexedImage(int width, int height, std::vector<Rgb> palette, std::uint8_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    const std::vector<Rgb>& Palette() const { return palette_; }

    std::uint8_t* Row(int y) { return index_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint8_t* Row(int y) const {
        return index_.data() + static_cast<std::size_t>(y) * width_;
    }
    std::uint8_t Index(int x, int y) const { return Row(y)[x]; }
    void SetIndex(int x, int y, std::uint8_t i) { Row(y)[x] = i; }
    Rgb Colour(std::uint8_t i) const { return i < palette_.size() ? palette_[i] : kBlack; }
    Rgb Pixel(int x, int y) const { return Colour(Index(x, y)); }

    bool operator==(const IndexedImage&) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> palette_;
    std::vector<std::uint8_t> index_;
};

// A picture as an image file gives it: 1 bit, 8 bits with a palette, or 24-bit colour.
using AnyImage = std::variant<MonoBitmap, IndexedImage, ColorImage>;
int WidthOf(const AnyImage& image);
int HeightOf(const AnyImage& image);

// The halftone palette: the 6 × 6 × 6 colour cube with the levels 0, 51, 102, 153, 204 and
// 255 in each of red, green and blue; black is entry 0 and white the last entry.
const std::vector<Rgb>& HalftonePalette();
// The nearest colour of the halftone palette (each channel to its nearest level, so only
// colours whose channels are all 230 or more become white).
std::uint8_t HalftoneIndex(Rgb c);
// A white image with the halftone palette.
IndexedImage HalftoneImage(int width, int height);
// Every pixel to its nearest halftone colour.
IndexedImage HalftoneReduce(const ColorImage& image);

// Draws the picture scaled over the whole target, nearest neighbour, aspect ratio not kept:
// target column x shows source column floor(x × sw / tw), rows likewise. A 1-bit picture made
// smaller keeps a black dot wherever any of the source dots merged into it is black. Colours take
// the nearest colour of the target's palette.
void StretchDraw(const AnyImage& picture, IndexedImage& target);
// Draws the picture scaled into the rectangle (x, y, w, h) of the canvas, clipped to it.
void StretchDraw(const ColorImage& picture, ColorImage& canvas, int x, int y, int w, int h);

// White for printing: red, green and blue all 230 or more.
inline bool IsNearWhite(Rgb c) {
    return c.r >= 230 && c.g >= 230 && c.b >= 230;
}
// Black and white: a pixel stays white when its colour is near white, every other pixel is
// black. No dithering.
MonoBitmap ToMonochrome(const IndexedImage& image);

}  // namespace quern
