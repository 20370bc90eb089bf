// PNG files of grey or RGB pictures (8 bits a channel), written row by row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quern {

enum class PngColour { Grey, Rgb };

// Writes a width x height picture to path. fillRow(y, row) fills row y (top first) with
// width samples (Grey) or width x 3 samples (Rgb). The file is replaced only when it was
// written whole; a failure raises with the path.
void WritePng(const std::string& path, int width, int height, PngColour colour,
              const std::function<void(int y, std::uint8_t* row)>& fillRow);

}  // namespace quern
