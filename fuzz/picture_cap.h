// The picture readers take a size from the header and then do work for every dot, so a
// header of a few bytes can ask for seconds of work and gigabytes before the readers bound
// it themselves. Until they do, the image targets pass over inputs whose header asks for
// more than this, so that the run goes on to find other faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace quern::fuzz {

inline constexpr std::int64_t kMaxSide = 8192;
inline constexpr std::int64_t kMaxDots = std::int64_t{4} << 20;

inline bool PictureTooLarge(std::int64_t width, std::int64_t height) {
    width = std::llabs(width);
    height = std::llabs(height);
    return width > kMaxSide || height > kMaxSide || width * height > kMaxDots;
}

inline std::uint32_t LittleEndian(const std::uint8_t* p, std::size_t bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace quern::fuzz
