/*
 * Turns barcode data into modules in two separate ways. EncodeSymbol lets libzint code the symbol
 * and unpacks its bit rows into a ModuleGrid of one byte per module, with a step of its own for QR
 * Codes whose mask is left open. Code128Codewords codes the printer's data without libzint, and
 * Code128Elements turns the resulting codewords into bar and space widths. Both coding functions
 * report failure as an empty result with the reason in `error`.
 */
#include "interpreter/symbols.h"
#include "interpreter/qr_mask.h"
#include "platform/message.h"

#include <zint.h>

#include <array>
#include <memory>

namespace quern {

namespace {

// Code 128 symbol characters 0 to 106 as bar and space widths in modules, bar first
// (ISO/IEC 15417, Table 1); 103-105 are the start characters A, B and C, 106 the stop.
constexpr std::array<const char*, 107> kCode128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122",  "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",  "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",  "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311",  "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411",  "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412",  "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211",  "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113",  "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

// The order counts: kStartA + subset gives the start characters 103, 104 and 105, and 'A' + subset
// gives the letter in the error text.
enum Subset { kA, kB, kC };
// The switch characters run the other way round from Subset (C is 99, A is 101), so switchTo picks
// them by case and not by adding.
constexpr int kCodeC = 99, kCodeB = 100, kCodeA = 101, kFnc1 = kCode128Fnc1, kStartA = 103,
              kStop = 106;

std::string HexByte(unsigned char c) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// Owns one libzint symbol and frees it on every return path. EncodeSymbol may replace `s`, and
// what it holds at the end is what gets deleted, if anything.
struct ZintSymbol {
    zint_symbol* s = ZBarcode_Create();
    ~ZintSymbol() {
        if (s != nullptr)
            ZBarcode_Delete(s);
    }
};

}  // namespace

// Dark, dark, light, dark gives 2, 1, 1 with firstDark true. The widths add up to `columns`; with
// no columns the result is empty and firstDark false.
std::vector<int> ModuleGrid::Runs(int row, bool& firstDark) const {
    std::vector<int> runs;
    firstDark = columns > 0 && Dark(row, 0);
    bool colour = firstDark;
    int length = 0;
    for (int x = 0; x < columns; ++x) {
        if (Dark(row, x) == colour) {
            ++length;
        } else {
            runs.push_back(length);
            colour = !colour;
            length = 1;
        }
    }
    if (length > 0)
        runs.push_back(length);
    return runs;
}

ModuleGrid EncodeSymbol(const ZintRequest& request, std::string_view data, std::string& error) {
    ModuleGrid grid;
    // libzint reads a length of 0 as "up to the next NUL": it would draw the bytes that follow
    // the data (the next commands) as the symbol.
    if (data.empty()) {
        error = Message("symbol-no-data").Text();
        return grid;
    }
    ZintSymbol symbol;
    if (symbol.s == nullptr) {
        error = Message("symbol-out-of-memory").Text();
        return grid;
    }
    // A QR Code whose mask is left to libzint: coded with the first mask, and the mask libzint
    // would choose worked out from it (ChooseQrMask), unless the symbol is too large for that.
    const bool chooseMask =
        request.symbology == BARCODE_QRCODE && ((request.option3 >> 8) & 0x0F) == 0;
    // Looks up symbol.s on each call, so it also works on the symbol that replaces the first one
    // below.
    const auto encode = [&](int option3) {
        zint_symbol& s = *symbol.s;
        s.symbology = request.symbology;
        s.option_1 = request.option1;
        s.option_2 = request.option2;
        s.option_3 = option3;
        s.input_mode = request.inputMode;
        s.show_hrt = 0;
        if (request.height > 0)
            s.height = request.height;
        if (request.standardHeight)
            s.output_options |= COMPLIANT_HEIGHT;
        // The length is passed along, so NUL bytes within the data are coded and do not end it.
        return ZBarcode_Encode(&s, reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<int>(data.size()));
    };
    // Keeps the low byte and puts 1 in the mask field tested above: an option3 of 0 becomes 0x100.
    int status = encode(chooseMask ? (request.option3 & 0xFF) | 1 << 8 : request.option3);
    std::vector<std::uint64_t> qrRows;
    if (const zint_symbol& s = *symbol.s; chooseMask && status < ZINT_ERROR && s.rows > 0 &&
                                          s.rows == s.width && s.rows <= kQrMaskMaxSize) {
        // One 64-bit word holds a whole row, which is why only square symbols up to kQrMaskMaxSize
        // come here.
        qrRows.resize(static_cast<std::size_t>(s.rows));
        for (int y = 0; y < s.rows; ++y) {
            std::uint64_t w = 0;
            // A width of 21 takes (21 + 7) / 8 = 3 bytes. Byte 0 goes to bits 0 to 7, so module x
            // is bit x of the word, as the copy into the grid expects.
            for (int b = 0; b < (s.width + 7) / 8; ++b)
                w |= static_cast<std::uint64_t>(s.encoded_data[y][b]) << (8 * b);
            qrRows[static_cast<std::size_t>(y)] = w;
        }
        if (!ChooseQrMask(qrRows))
            qrRows.clear();
    }
    // Reached when the symbol did not qualify for the mask choice or ChooseQrMask returned false.
    // A first coding that failed is not tried again; its error is reported below.
    if (chooseMask && qrRows.empty() && status < ZINT_ERROR) {
        // Again on a new symbol, nothing of the first coding left in it.
        ZBarcode_Delete(symbol.s);
        symbol.s = ZBarcode_Create();
        if (symbol.s == nullptr) {
            error = Message("symbol-out-of-memory").Text();
            return grid;
        }
        status = encode(request.option3);
    }
    zint_symbol& s = *symbol.s;
    // A status below ZINT_ERROR is success or a warning, and the symbol is used in both cases. The
    // grid is still untouched here, so a failure returns it empty.
    if (status >= ZINT_ERROR || s.rows <= 0 || s.width <= 0) {
        error =
            s.errtxt[0] != '\0' ? std::string(s.errtxt) : Message("symbol-cannot-encode").Text();
        return grid;
    }
    grid.rows = s.rows;
    grid.columns = s.width;
    grid.height = s.height;
    grid.dark.resize(static_cast<std::size_t>(s.rows) * s.width);
    for (int y = 0; y < s.rows; ++y) {
        grid.rowHeights.push_back(s.row_height[y]);
        for (int x = 0; x < s.width; ++x) {
            // Module 10 is bit 2 of byte 1 in libzint's row. When qrRows is filled, the modules
            // come from there, since encoded_data still has the first mask.
            grid.dark[static_cast<std::size_t>(y) * s.width + x] =
                qrRows.empty() ? (s.encoded_data[y][x >> 3] >> (x & 7)) & 1
                               : (qrRows[static_cast<std::size_t>(y)] >> x) & 1;
        }
    }
    return grid;
}

// Reads the data once from left to right, keeping the current subset, and adds the check and stop
// characters at the end. On failure the codewords are dropped, but `text` may already hold the
// characters coded so far.
std::vector<int> Code128Codewords(std::string_view data, std::string& text, std::string& error) {
    std::vector<int> codes;
    Subset subset = kB;
    std::size_t i = 0;
    // A leading ">G", ">H" or ">I" chooses the start character itself and adds no switch
    // character. Without one the symbol starts in subset B, with 104.
    if (data.size() >= 2 && data[0] == '>' && data[1] >= 'G' && data[1] <= 'I') {
        subset = static_cast<Subset>(data[1] - 'G');
        i = 2;
    }
    codes.push_back(kStartA + subset);
    auto switchTo = [&](Subset to) {
        if (to == subset)
            return;
        codes.push_back(to == kA ? kCodeA : to == kB ? kCodeB : kCodeC);
        subset = to;
    };
    // Codes one byte in subset A or B; subset C data must not come here. In A, 0x1D becomes 93 and
    // "A" (0x41) becomes 33; in B, "a" (0x61) becomes 65. A byte the subset lacks sets `error` and
    // returns false.
    auto character = [&](unsigned char c) -> bool {
        if (subset == kA && c < 0x60) {
            codes.push_back(c < 0x20 ? c + 64 : c - 32);
        } else if (subset == kB && c >= 0x20 && c < 0x80) {
            codes.push_back(c - 32);
        } else {
            error = Message("code128-no-character",
                            {{"subset", std::string(1, static_cast<char>('A' + subset))},
                             {"byte", HexByte(c)}})
                        .Text();
            return false;
        }
        text += static_cast<char>(c);
        return true;
    };
    while (i < data.size()) {
        const auto c = static_cast<unsigned char>(data[i]);
        // A ">" that is the last byte has nothing to introduce and is taken as a plain character.
        if (c == '>' && i + 1 < data.size()) {
            const auto n = static_cast<unsigned char>(data[i + 1]);
            if (n >= 'C' && n <= 'I' && n != 'F') {
                // ">C" ">D" ">E" switch to C, B, A; ">G" ">H" ">I" (later in the data) to A, B, C.
                static constexpr Subset kTo[] = {kC, kB, kA, kA, kA, kB, kC};
                // Indexed from 'C'; the entry for 'F' only fills the gap, as 'F' is excluded
                // above. Switching to the current subset adds nothing.
                switchTo(kTo[n - 'C']);
                i += 2;
                continue;
            }
            if (n == 'F') {
                codes.push_back(kFnc1);
                text += '\x1D';
                i += 2;
                continue;
            }
            // In subset B, ">!" is 0x21 + 0x40 = 0x61, an "a". In subset C these pairs are not
            // recognised and fail the digit check below.
            if (subset != kC && (n == 'J' || (subset == kB && n >= 0x20 && n <= 0x3F))) {
                if (!character(n == 'J' ? '>' : static_cast<unsigned char>(n + 0x40)))
                    return {};
                i += 2;
                continue;
            }
        }
        if (subset == kC) {
            // Subset C takes two digits per codeword, so an odd count fails: "123" codes 12 and
            // then stops at the lone 3.
            if (i + 1 >= data.size() || c < '0' || c > '9' || data[i + 1] < '0' ||
                data[i + 1] > '9') {
                error = Message("code128-pairs").Text();
                return {};
            }
            codes.push_back((c - '0') * 10 + (data[i + 1] - '0'));
            text += data.substr(i, 2);
            i += 2;
            continue;
        }
        if (!character(c))
            return {};
        ++i;
    }
    // The start character and the first one after it both weigh 1, the next 2, and so on. ">I12"
    // gives 105 + 1 * 12 = 117, and 117 % 103 = 14 is the check character. The stop character is
    // not part of the sum, so it is added last.
    long sum = codes[0];
    for (std::size_t k = 1; k < codes.size(); ++k)
        sum += static_cast<long>(k) * codes[k];
    codes.push_back(static_cast<int>(sum % 103));
    codes.push_back(kStop);
    return codes;
}

// Codewords index the pattern table directly and must lie in 0 to 106. Patterns have six widths
// and end on a space, so bars and spaces keep alternating across codewords; the stop has seven and
// ends on a bar.
std::vector<int> Code128Elements(const std::vector<int>& codewords) {
    std::vector<int> elements;
    for (int code : codewords) {
        for (const char* p = kCode128Patterns[static_cast<std::size_t>(code)]; *p != '\0'; ++p)
            elements.push_back(*p - '0');
    }
    return elements;
}

}  // namespace quern
