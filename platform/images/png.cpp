/*
 * Turns 1-bit bitmaps into PNG files by passing their stored rows unchanged to the row-by-row
 * writer, the debug variant first building a file path.
 */
#include "platform/images/png.h"

#include <cstdio>
#include <cstring>

#include "platform/images/pngwriter.h"

namespace quern {

void WritePng(const MonoBitmap& image, const std::string& path) {
    const MonoBitmap blank(1, 1);
    const MonoBitmap& picture = image.Empty() ? blank : image;
    // Stored rows already are what a 1-bit PNG wants: 0 black, the leftmost dot in the top bit.
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.Width()) + 7) / 8;
    // Copies just the bytes the Mono format takes per row: 10 dots need (10 + 7) / 8 = 2.
    WritePng(path, picture.Width(), picture.Height(), PngColour::Mono,
             [&](int y, std::uint8_t* row) { std::memcpy(row, picture.Row(y), rowBytes); });
}

void WriteDebugPng(const MonoBitmap& image, const std::string& dir, std::string_view name,
                   int number) {
    std::string path = dir;
    // An empty dir gets no slash, which would otherwise point the path at the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    // Slashes and dots are replaced too, so "a/b.c" becomes "a_b_c" and cannot name another
    // folder.
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        path += plain ? c : '_';
    }
    // Room for any 32-bit int: 7 gives "-0007.png", and the longest needs 17 bytes with its
    // terminator.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%04d.png", number);
    WritePng(image, path + suffix);
}

}  // namespace quern
