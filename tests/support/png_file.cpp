/*
 * Decodes a PNG file into packed RGB bytes through libpng's simplified API, and counts the pixels
 * whose three channels differ.
 */
#include "support/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

namespace quern::test {

std::int64_t RgbPicture::ColouredPixels() const {
    std::int64_t n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (rgb[i] != rgb[i + 1] || rgb[i + 1] != rgb[i + 2])
            ++n;
    }
    return n;
}

RgbPicture ReadRgbPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbPicture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return picture;
    }
    // Read before the next line overwrites format: what the file stores is known only until then,
    // as every picture is decoded to RGB, grey ones included.
    picture.colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows packed without padding, as At() expects.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return {};
    }
    return picture;
}

}  // namespace quern::test
