// Writes a 1-bit image as a PNG file, to look at what the host drew.
#pragma once

#include <string>
#include <string_view>

#include "platform/images/bitmap.h"

namespace quern {

// A 1-bit greyscale PNG, black ink on white. Raises an error when the file cannot be written.
// An empty image is written as one white dot.
void WritePng(const MonoBitmap& image, const std::string& path);

// Writes the picture of a label object as "<dir>/<name>-<number>.png", number four digits at
// least; bytes of the name other than ASCII letters, digits, "-" and "_" become "_".
void WriteDebugPng(const MonoBitmap& image, const std::string& dir, std::string_view name,
                   int number);

}  // namespace quern
