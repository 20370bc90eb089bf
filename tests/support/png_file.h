// A PNG file read back as RGB pixels, with what its header says of its colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quern::test {

struct RgbPicture {
    int width = 0, height = 0;
    bool colour = false;            // the file stores colour (not grey levels)
    std::vector<std::uint8_t> rgb;  // three bytes a pixel, top row first
    std::uint32_t At(int x, int y) const {
        const std::uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
        return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    // Pixels that are neither black, white nor grey.
    std::int64_t ColouredPixels() const;
    bool operator==(const RgbPicture&) const = default;
};

// Empty (0 x 0) and a test failure when the file cannot be read.
RgbPicture ReadRgbPng(const std::string& path);

}  // namespace quern::test
