// Test helpers for what the host draws: graphic placement sequences read back into images,
// where the ink of an image is, and an EAN-13 reader that no one here wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/images/bitmap.h"

namespace quern::test {

// One ESC "%" r ESC "H" hhhh ESC "V" vvvv ESC "GB" www hhh <data> sequence.
struct Placement {
    int rotation = 0;
    int h = 0;
    int v = 0;
    int bytesPerRow = 0;
    int bands = 0;
    std::size_t dataLength = 0;  // bytes that followed the size fields
    MonoBitmap image;            // bytesPerRow × 8 by bands × 8, decoded from the data
};

// Every placement in the bytes, in order. Other commands are skipped; a placement whose data
// is cut short fails the test that called it.
std::vector<Placement> ParsePlacements(std::string_view bytes);

// The one placement that makes up the whole of an object's commands; an empty placement (and
// a failed test) when they are anything else.
Placement OnlyPlacement(std::string_view commands);

// The smallest rectangle holding every black dot (right and bottom exclusive), and the count.
struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0;
    int count = 0;
    bool Empty() const { return count == 0; }
};
Ink FindInk(const MonoBitmap& image);
Ink FindInk(const MonoBitmap& image, int left, int top, int right, int bottom);

// The digits an EAN-13 reader (zxing-cpp) finds in the image, with a white quiet zone added
// around it; empty when it finds none.
std::string ReadEan13(const MonoBitmap& image);

}  // namespace quern::test
