// Barcode symbols as modules, for the preview: Code 128 from the printer's subset-coded data,
// every other symbology through libzint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

// A symbol as a grid of modules: rows top first, `dark` row by row.
struct ModuleGrid {
    int rows = 0;
    int columns = 0;
    std::vector<std::uint8_t> dark;
    // Height of each row in modules; 0 where the symbology leaves it to the symbol's height.
    std::vector<float> rowHeights;
    // The symbol's whole height in modules, as the symbology gives it.
    float height = 0;

    bool Dark(int row, int column) const {
        return dark[static_cast<std::size_t>(row) * columns + column] != 0;
    }
    // The element widths (in modules) of a row: alternately dark and light, the first dark
    // when `firstDark` says so.
    std::vector<int> Runs(int row, bool& firstDark) const;
};

struct ZintRequest {
    int symbology = 0;
    int option1 = -1;
    int option2 = 0;
    int option3 = 0;
    int inputMode = 0;
    float height = 0;             // 0: the symbology's own
    bool standardHeight = false;  // the height the standard asks for
};

// The symbol, or an empty grid with the reason in `error` (empty data: "no data").
ModuleGrid EncodeSymbol(const ZintRequest& request, std::string_view data, std::string& error);

// Code 128 from the printer's data: ">G", ">H", ">I" start in subset A, B or C; ">E", ">D",
// ">C" switch to A, B or C; ">F" is FNC1; ">J" a ">"; in subset B ">" and a character
// 0x20-0x3F is the character 0x40 higher. The result are the symbol characters, start
// character first, check character and stop included; empty with the reason in `error` when
// the data cannot be coded. `text` receives the characters the symbol carries, each FNC1 as
// 0x1D (a leading FNC1 included).
// The Code 128 symbol character FNC1.
inline constexpr int kCode128Fnc1 = 102;

std::vector<int> Code128Codewords(std::string_view data, std::string& text, std::string& error);

// The element widths in modules (bar first) of Code 128 symbol characters.
std::vector<int> Code128Elements(const std::vector<int>& codewords);

}  // namespace quern
