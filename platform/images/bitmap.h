// The 1-bit image that host-drawn objects render into. One pixel is one printer dot.
// Stored rows hold eight pixels a byte, the leftmost in the most significant bit; a stored 0
// is black (ink) and a stored 1 is white (paper). New images, and areas added by a resize,
// are white. Rows carry padding up to a whole byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quern {

class MonoBitmap {
  public:
    MonoBitmap() = default;
    // A side over kMaxSide or more than kMaxPixels pixels is refused with a message, before
    // anything is allocated.
    MonoBitmap(int width, int height);
    static constexpr int kMaxSide = 65536;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 30;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    // Bytes per stored row.
    int Stride() const { return stride_; }

    const std::uint8_t* Row(int y) const {
        return bits_.data() + static_cast<std::size_t>(y) * stride_;
    }
    std::uint8_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(y) * stride_; }

    bool IsBlack(int x, int y) const { return (Row(y)[x >> 3] & (0x80 >> (x & 7))) == 0; }
    void SetPixel(int x, int y, bool black) {
        std::uint8_t& b = Row(y)[x >> 3];
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (black) {
            b = static_cast<std::uint8_t>(b & ~mask);
        } else {
            b = static_cast<std::uint8_t>(b | mask);
        }
    }
    // Pixels outside the image are ignored.
    void SetPixelClipped(int x, int y, bool black) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            SetPixel(x, y, black);
    }
    void FillRect(int x, int y, int w, int h, bool black);

    // New size; kept pixels stay where they are, new areas are white.
    void Resize(int width, int height);
    // A white image of the new size, as MonoBitmap(width, height) makes, in the storage this
    // one has when it is large enough.
    void Reset(int width, int height);

    bool operator==(const MonoBitmap& other) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<std::uint8_t> bits_;
};

}  // namespace quern
