// Test helpers for pictures: pixel tables written by the fixture script, grids of dots ("#"
// black, "." white), the expected scaling and turning worked out from the rules, and the
// graphic placement sequence read back into a grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/images/bitmap.h"

namespace quern::test {

using Grid = std::vector<std::string>;

// A fixture file of tests/fixtures/images/.
std::string ImageFixture(const std::string& name);
// The table "<name>.txt": a first line "W H", then the rows.
Grid LoadPixelTable(const std::string& name);

Grid GridOf(const MonoBitmap& image);
// Empty when equal; otherwise the sizes or the first differing dot.
std::string DescribeGridDifference(const Grid& want, const Grid& got);

// The source scaled to tw × th: target dot (x, y) shows source dot (x·sw/tw, y·sh/th), rounded
// down; with mergeBlack, a target dot is black when any source dot from its own up to the next
// target dot's is black (how a 1-bit picture is made smaller).
Grid Stretched(const Grid& source, int tw, int th, bool mergeBlack);
// Turned by rotation code 1 (90° anticlockwise), 2 (180°) or 3 (90° clockwise).
Grid Rotated(const Grid& source, int code);

}  // namespace quern::test
