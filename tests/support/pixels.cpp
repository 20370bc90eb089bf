/*
 * Supplies expected and actual pictures in one form, a Grid indexed as row then column, so tests
 * can compare them as text. LoadPixelTable reads stored pictures and GridOf converts a bitmap;
 * Stretched and Rotated derive the expected result from a source grid without touching MonoBitmap.
 * DescribeGridDifference finally compares two grids and returns a message for the failure output.
 */
#include "support/pixels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quern::test {

std::string ImageFixture(const std::string& name) {
    return std::string(QUERN_FIXTURES) + "/images/" + name;
}

Grid LoadPixelTable(const std::string& name) {
    std::ifstream in(ImageFixture(name + ".txt"));
    // The zeros matter when the file cannot be opened: h stays 0, the grid is empty and the check
    // below fails the test.
    int w = 0, h = 0;
    in >> w >> h;
    Grid grid(static_cast<std::size_t>(h));
    for (auto& row : grid)
        in >> row;
    // A failed read leaves the stream failed, so this one check covers the header and all the
    // rows.
    EXPECT_TRUE(in) << "pixel table " << name;
    return grid;
}

Grid GridOf(const MonoBitmap& image) {
    Grid grid(static_cast<std::size_t>(image.Height()), std::string(image.Width(), '.'));
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.IsBlack(x, y))
                grid[y][x] = '#';
        }
    }
    return grid;
}

std::string DescribeGridDifference(const Grid& want, const Grid& got) {
    const auto size = [](const Grid& g) {
        return std::to_string(g.empty() ? 0 : g[0].size()) + " x " + std::to_string(g.size());
    };
    // Widths are taken from the first row, so rows of a grid must be equally long. The heights are
    // compared first, which makes got[0] exist whenever want[0] does.
    if (want.size() != got.size() || (!want.empty() && want[0].size() != got[0].size()))
        return "size: want " + size(want) + ", got " + size(got);
    for (std::size_t y = 0; y < want.size(); ++y) {
        for (std::size_t x = 0; x < want[y].size(); ++x) {
            if (want[y][x] != got[y][x]) {
                return "first difference at dot (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): want '" + want[y][x] + "', got '" + got[y][x] +
                       "'\nwant row: " + want[y] + "\ngot row:  " + got[y];
            }
        }
    }
    return "";
}

Grid Stretched(const Grid& source, int tw, int th, bool mergeBlack) {
    const int sh = static_cast<int>(source.size());
    const int sw = sh == 0 ? 0 : static_cast<int>(source[0].size());
    Grid out(static_cast<std::size_t>(th), std::string(tw, '.'));
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            const int sx = x * sw / tw, sy = y * sh / th;
            // Halving shows the merge: with sw = 5 and tw = 2, target column 0 covers source
            // columns 0 and 1, column 1 covers 2 to 4. When enlarging, both quotients can be
            // equal, and sx + 1 keeps the range at one dot. The end never exceeds sw, since x + 1
            // is at most tw.
            const int ex = mergeBlack ? std::max((x + 1) * sw / tw, sx + 1) : sx + 1;
            const int ey = mergeBlack ? std::max((y + 1) * sh / th, sy + 1) : sy + 1;
            for (int yy = sy; yy < ey; ++yy) {
                for (int xx = sx; xx < ex; ++xx) {
                    if (source[yy][xx] == '#')
                        out[y][x] = '#';
                }
            }
        }
    }
    return out;
}

Grid Rotated(const Grid& source, int code) {
    const int h = static_cast<int>(source.size());
    const int w = h == 0 ? 0 : static_cast<int>(source[0].size());
    const bool turned = code == 1 || code == 3;
    // A quarter turn swaps the sides. With w = 3 and h = 2, code 1 moves the top right dot (2, 0)
    // to the top left, and code 3 moves the top left dot to the top right.
    Grid out(static_cast<std::size_t>(turned ? w : h), std::string(turned ? h : w, '.'));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (code == 1)
                out[w - 1 - x][y] = source[y][x];
            else if (code == 2)
                out[h - 1 - y][w - 1 - x] = source[y][x];
            else
                out[x][h - 1 - y] = source[y][x];
        }
    }
    return out;
}

}  // namespace quern::test
