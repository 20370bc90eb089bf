// The 128-byte PCX file header, shared by the monochrome reader and the 24-bit codec.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quern::pcx {

inline constexpr std::size_t kHeaderSize = 128;

// Field offsets; words are little-endian.
inline constexpr std::size_t kManufacturer = 0;
inline constexpr std::size_t kVersion = 1;
inline constexpr std::size_t kEncoding = 2;
inline constexpr std::size_t kBitsPerPixel = 3;
inline constexpr std::size_t kXMin = 4;
inline constexpr std::size_t kYMin = 6;
inline constexpr std::size_t kXMax = 8;
inline constexpr std::size_t kYMax = 10;
inline constexpr std::size_t kHorizontalDpi = 12;
inline constexpr std::size_t kVerticalDpi = 14;
inline constexpr std::size_t kPlanes = 65;
inline constexpr std::size_t kBytesPerLine = 66;
inline constexpr std::size_t kPaletteInfo = 68;

// The little-endian word at the offset of a header's bytes.
template <typename Byte>
std::uint32_t Word(const Byte* header, std::size_t offset) {
    return static_cast<std::uint8_t>(header[offset]) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[offset + 1])) << 8;
}

}  // namespace quern::pcx
