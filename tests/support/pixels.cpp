#include "support/pixels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quern::test {

std::string GraphyFixture(const std::string& name) {
    return std::string(QUERN_FIXTURES) + "/graphy/" + name;
}

Grid LoadPixelTable(const std::string& name) {
    std::ifstream in(GraphyFixture(name + ".txt"));
    int w = 0, h = 0;
    in >> w >> h;
    Grid grid(static_cast<std::size_t>(h));
    for (auto& row : grid)
        in >> row;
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

namespace {

bool Literal(std::string_view& in, std::string_view text) {
    if (in.substr(0, text.size()) != text)
        return false;
    in.remove_prefix(text.size());
    return true;
}

// Decimal digits, with an optional minus; at most `limit` characters (0: no limit).
bool Number(std::string_view& in, std::size_t limit, int& value) {
    std::size_t n = 0;
    while (n < in.size() && (limit == 0 || n < limit) &&
           (std::isdigit(static_cast<unsigned char>(in[n])) || (n == 0 && in[n] == '-')))
        ++n;
    if (n == 0)
        return false;
    value = std::stoi(std::string(in.substr(0, n)));
    in.remove_prefix(n);
    return true;
}

}  // namespace

Placement ParsePlacement(std::string_view bytes) {
    Placement p;
    std::string_view in = bytes;
    int bytesPerRow = 0, bands = 0;
    if (!Literal(in, "\x1b%") || !Number(in, 1, p.rotation) || !Literal(in, "\x1bH") ||
        !Number(in, 0, p.h) || !Literal(in, "\x1bV") || !Number(in, 0, p.v) ||
        !Literal(in, "\x1bGB") || !Number(in, 3, bytesPerRow) || !Number(in, 3, bands)) {
        ADD_FAILURE() << "not a graphic placement sequence";
        return {};
    }
    const std::size_t length = static_cast<std::size_t>(bytesPerRow) * bands * 8;
    if (in.size() < length) {
        ADD_FAILURE() << "graphic data is short: " << in.size() << " of " << length;
        return {};
    }
    p.image.assign(static_cast<std::size_t>(bands) * 8, std::string(bytesPerRow * 8, '.'));
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        const std::size_t y = i / bytesPerRow, x0 = i % bytesPerRow * 8;
        for (int bit = 0; bit < 8; ++bit) {
            if (byte & (0x80 >> bit))
                p.image[y][x0 + bit] = '#';
        }
    }
    p.rest = std::string(in.substr(length));
    return p;
}

}  // namespace quern::test
