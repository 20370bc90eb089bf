#include "interpreter/qr_mask.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace quern {

namespace {

using Word = std::uint64_t;
using Rows = std::array<Word, kQrMaskMaxSize>;

constexpr int kPatterns = 8;

// Whether pattern P darkens the module of row Y, column X (before the function modules are
// taken out): the eight conditions of the QR Code masks.
constexpr bool MaskBit(int p, int y, int x) {
    switch (p) {
        case 0:
            return (y + x) % 2 == 0;
        case 1:
            return y % 2 == 0;
        case 2:
            return x % 3 == 0;
        case 3:
            return (y + x) % 3 == 0;
        case 4:
            return (y / 2 + x / 3) % 2 == 0;
        case 5:
            return (y * x) % 2 + (y * x) % 3 == 0;
        case 6:
            return ((y * x) % 2 + (y * x) % 3) % 2 == 0;
        default:
            return ((y + x) % 2 + (y * x) % 3) % 2 == 0;
    }
}

// Every pattern repeats after twelve rows (each is periodic in 2, 3, 4 or 6 rows): the
// patterns' rows 0 to 11, all 64 columns.
constexpr int kPatternPeriod = 12;
using PatternRows = std::array<std::array<Word, kPatternPeriod>, kPatterns>;

constexpr PatternRows MakePatternRows() {
    PatternRows rows{};
    for (int p = 0; p < kPatterns; ++p) {
        for (int y = 0; y < kPatternPeriod; ++y) {
            Word w = 0;
            for (int x = 0; x < kQrMaskMaxSize; ++x) {
                if (MaskBit(p, y, x))
                    w |= Word{1} << x;
            }
            rows[static_cast<std::size_t>(p)][static_cast<std::size_t>(y)] = w;
        }
    }
    return rows;
}

constexpr PatternRows kPatternRows = MakePatternRows();

// The centres of the alignment patterns of versions 1 to 11 (none for version 1).
constexpr std::array<std::array<int, 3>, 12> kAlignment = {{
    {0, 0, 0},
    {0, 0, 0},
    {6, 18, 0},
    {6, 22, 0},
    {6, 26, 0},
    {6, 30, 0},
    {6, 34, 0},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
}};

Word Span(int from, int to) {  // bits from..to-1
    const Word upTo = to >= 64 ? ~Word{0} : (Word{1} << to) - 1;
    return upTo & ~((Word{1} << from) - 1);
}

// The function modules of a symbol of version V and size N: finders and their separators,
// timing, alignment, format and version information.
void FunctionModules(int v, int n, Rows& f) {
    for (int y = 0; y < n; ++y) {
        Word w = Word{1} << 6;  // the vertical timing pattern
        if (y < 9)
            w |= Span(0, 9) | Span(n - 8, n);  // finders, separators, format information
        else if (y >= n - 8)
            w |= Span(0, 9);  // the lower finder, the format information beside it
        if (y == 6)
            w = Span(0, n);  // the horizontal timing pattern
        if (v >= 7 && y < 6)
            w |= Span(n - 11, n - 8);
        if (v >= 7 && y >= n - 11 && y < n - 8)
            w |= Span(0, 6);
        f[static_cast<std::size_t>(y)] = w;
    }
    const auto& centres = kAlignment[static_cast<std::size_t>(v)];
    const int count = v < 2 ? 0 : v < 7 ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const int cy = centres[static_cast<std::size_t>(i)];
            const int cx = centres[static_cast<std::size_t>(j)];
            // Not over the finders.
            if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0))
                continue;
            for (int y = cy - 2; y <= cy + 2; ++y)
                f[static_cast<std::size_t>(y)] |= Span(cx - 2, cx + 3);
        }
    }
}

// The 15 bits of format information for error correction bits EC (as the format names them)
// and pattern P: BCH-coded and masked.
int FormatBits(int ec, int p) {
    const int data = ec << 3 | p;
    int v = data << 10;
    for (int i = 14; i >= 10; --i) {
        if ((v >> i) & 1)
            v ^= 0x537 << (i - 10);
    }
    return ((data << 10) | v) ^ 0x5412;
}

// Where each bit of the format information lies (both copies): row, column, bit.
struct FormatPlace {
    int row, column, bit;
};

std::array<FormatPlace, 30> FormatPlaces(int n) {
    std::array<FormatPlace, 30> at{};
    std::size_t k = 0;
    for (int i = 0; i < 6; ++i)
        at[k++] = {i, 8, i};
    for (int i = 0; i < 8; ++i)
        at[k++] = {8, n - 1 - i, i};
    for (int i = 0; i < 6; ++i)
        at[k++] = {8, 5 - i, i + 9};
    for (int i = 0; i < 7; ++i)
        at[k++] = {n - 7 + i, 8, i + 8};
    at[k++] = {7, 8, 6};
    at[k++] = {8, 8, 7};
    at[k++] = {8, 7, 8};
    return at;
}

// The matrix of words turned about its diagonal: row y, bit x becomes row x, bit y. Blocks
// of 32, 16, ... 1 bits are swapped in turn.
Rows Transposed(const Rows& in) {
    Rows m = in;
    Word low = 0x00000000FFFFFFFFull;
    for (std::size_t j = 32; j != 0; j >>= 1, low ^= low << j) {
        for (std::size_t k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const Word t = (m[k] >> j ^ m[k | j]) & low;
            m[k] ^= t << j;
            m[k | j] ^= t;
        }
    }
    return m;
}

// The number of set bits, in a few steps (without the processor's own instruction, which the
// program cannot count on, std::popcount is a library call).
int Ones(Word w) {
    w -= (w >> 1) & 0x5555555555555555ull;
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

// Bit x: module x is the colour of module x + 1 (x up to n - 2).
Word SameAsNext(Word r, Word below) {
    return ~(r ^ (r >> 1)) & below;
}

// The penalties of runs (five or more modules alike: the run's length less two) and of
// finder-like patterns (dark, light, three dark, light, dark, with four light modules before
// or after it, the edge counting as light) along the rows of L.
int LinePenalty(const Rows& l, int n) {
    const Word pairs = Span(0, n - 1), fives = Span(0, n - 4), sevens = Span(0, n - 6);
    int penalty = 0;
    for (int y = 0; y < n; ++y) {
        const Word r = l[static_cast<std::size_t>(y)];
        const Word same = SameAsNext(r, pairs);
        const Word runs = same & same >> 1 & same >> 2 & same >> 3 & fives;
        const Word starts = runs & (~same << 1 | 1);
        penalty += Ones(runs) + 2 * Ones(starts);
        const Word finder = r & ~(r >> 1) & r >> 2 & r >> 3 & r >> 4 & ~(r >> 5) & r >> 6 & sevens;
        if (finder == 0)
            continue;
        const Word lightBefore = ~(r << 1 | r << 2 | r << 3 | r << 4);
        const Word lightAfter = ~(r >> 7 | r >> 8 | r >> 9 | r >> 10);
        penalty += 40 * Ones(finder & (lightBefore | lightAfter));
    }
    return penalty;
}

// The whole penalty of the symbol L of size N: runs and finder-like patterns across and
// down, blocks of two by two alike, and the share of dark modules.
int Penalty(const Rows& l, int n) {
    const Rows columns = Transposed(l);
    int penalty = LinePenalty(l, n) + LinePenalty(columns, n);
    const Word pairs = Span(0, n - 1);
    int dark = 0;
    for (int y = 0; y < n; ++y) {
        const Word r = l[static_cast<std::size_t>(y)];
        dark += Ones(r);
        if (y + 1 < n) {
            const Word next = l[static_cast<std::size_t>(y + 1)];
            penalty += 3 * Ones(SameAsNext(r, pairs) & SameAsNext(next, pairs) & ~(r ^ next));
        }
    }
    // As libzint works it out, in floating point.
    const double percentage = (100.0 * dark) / (n * n);
    penalty += 10 * static_cast<int>(std::fabs(percentage - 50.0) / 5.0);
    return penalty;
}

}  // namespace

bool ChooseQrMask(std::vector<std::uint64_t>& rows) {
    const int n = static_cast<int>(rows.size());
    if (n < 21 || n > kQrMaskMaxSize || (n - 17) % 4 != 0)
        return false;
    const int v = (n - 17) / 4;
    Rows g{};
    for (int y = 0; y < n; ++y)
        g[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y)] & Span(0, n);
    // The error correction level, from the format information of the first pattern.
    const std::array<FormatPlace, 30> places = FormatPlaces(n);
    int read = 0;
    for (const FormatPlace& at : places) {
        if ((g[static_cast<std::size_t>(at.row)] >> at.column) & 1)
            read |= 1 << at.bit;
    }
    int ec = -1;
    for (int e = 0; e < 4; ++e) {
        if (FormatBits(e, 0) == read)
            ec = e;
    }
    if (ec < 0)
        return false;
    Rows f{};
    FunctionModules(v, n, f);
    // The data modules bare: the first pattern taken off.
    Rows bare{};
    std::array<Rows, kPatterns> masks{};
    for (int p = 0; p < kPatterns; ++p) {
        for (int y = 0; y < n; ++y) {
            masks[static_cast<std::size_t>(p)][static_cast<std::size_t>(y)] =
                kPatternRows[static_cast<std::size_t>(p)]
                            [static_cast<std::size_t>(y % kPatternPeriod)] &
                ~f[static_cast<std::size_t>(y)] & Span(0, n);
        }
    }
    for (int y = 0; y < n; ++y)
        bare[static_cast<std::size_t>(y)] =
            g[static_cast<std::size_t>(y)] ^ masks[0][static_cast<std::size_t>(y)];
    // Each pattern in turn, with its own format information.
    int best = -1, bestPenalty = 0;
    Rows bestRows{};
    for (int p = 0; p < kPatterns; ++p) {
        Rows l{};
        for (int y = 0; y < n; ++y)
            l[static_cast<std::size_t>(y)] =
                bare[static_cast<std::size_t>(y)] ^
                masks[static_cast<std::size_t>(p)][static_cast<std::size_t>(y)];
        const int format = FormatBits(ec, p);
        for (const FormatPlace& at : places) {
            Word& r = l[static_cast<std::size_t>(at.row)];
            r = (r & ~(Word{1} << at.column)) | static_cast<Word>((format >> at.bit) & 1)
                                                    << at.column;
        }
        const int penalty = Penalty(l, n);
        if (best < 0 || penalty < bestPenalty) {
            best = p;
            bestPenalty = penalty;
            bestRows = l;
        }
    }
    for (int y = 0; y < n; ++y)
        rows[static_cast<std::size_t>(y)] = bestRows[static_cast<std::size_t>(y)];
    return true;
}

}  // namespace quern
