// BMP files: reading the common kinds (1, 4, 8, 16, 24 and 32 bits a pixel, bottom-up and
// top-down, uncompressed, bit fields, RLE4 and RLE8) and writing 24-bit files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/images/image.h"

namespace quern {

// The picture of a BMP file's bytes: 1 bit a pixel gives a MonoBitmap (a dot is black unless
// its palette colour is near white), 4 and 8 bits an IndexedImage with the file's palette, 16,
// 24 and 32 bits a ColorImage (the fourth byte of a 32-bit pixel is not used). Dots that an
// RLE picture skips are white. A file that is not a readable BMP raises
// "Bitmap image is not valid"; one larger than the picture caps raises a message naming
// `source`.
AnyImage ReadBMP(std::string_view bytes, std::string_view source = {});
AnyImage LoadBMPFile(const std::string& fileName);

// The width and height of a BMP picture from its header alone, nothing decoded or allocated;
// raises as ReadBMP does for a header it cannot read and for a size beyond the caps.
std::pair<std::int64_t, std::int64_t> BMPSize(std::string_view bytes, std::string_view source = {});

// A 24-bit uncompressed bottom-up BMP file of the image.
std::string EncodeBMP(const ColorImage& image);

// The picture as 24-bit colour.
ColorImage ToColorImage(const AnyImage& image);

}  // namespace quern
