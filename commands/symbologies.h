// Every symbology the printer draws, once: how a command asks for it, what it is called, its
// shape and the clear space its standard asks for, and the decoder's name for it. The barcode
// commands, the preview, the dump and the check all read this table; a new symbology is one
// row here (and a value of the enum) plus its drawing.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

#include "commands/codes.h"

namespace quern {

enum class Symbology {
    kNone,
    kCodabar,
    kCode39,
    kCode93,
    kCode128,
    kEan8,
    kEan13,
    kUpcE,
    kInterleaved2Of5,
    kIndustrial2Of5,
    kMatrix2Of5,
    kMsi,
    kDataBar,         // omnidirectional and truncated
    kDataBarStacked,  // stacked and stacked omnidirectional
    kDataBarLimited,
    kDataBarExpanded,
    kQrCode,
    kPdf417,
    kMicroPdf417,
    kDataMatrix,
};

// The decoder format of a symbology the check does not decode.
inline constexpr std::string_view kNotDecoded = "-";

struct SymbologyRow {
    Symbology symbology;
    // The barcode commands' type character, which follows the ratio letters (or opens the
    // command); 0 when the symbology has a command of its own.
    char typeCharacter;
    // The command of its own that draws it; empty for a type of the barcode commands.
    std::string_view command;
    std::string_view name;  // in English, as the preview and the dump show it
    bool linear;            // read along one direction, with quiet zones before and after
    // zxing-cpp's BarcodeFormat name for it, or kNotDecoded.
    std::string_view decoderFormat;
    // The clear space the standard asks for, in narrow modules: before and after the symbol
    // along its reading direction, and above and below it (two-dimensional symbols).
    int quietBefore, quietAfter, quietAcross;
    bool twoWidths;  // narrow and wide elements, whose ratio the command sets
};

// clang-format off
inline constexpr SymbologyRow kSymbologies[] = {
    // symbology                    type  command              name                  linear decoder            quiet zone  two widths
    {Symbology::kCodabar,           '0', {},                   "Codabar",            true,  "Codabar",         10, 10, 0, true},
    {Symbology::kCode39,            '1', {},                   "Code 39",            true,  "Code39",          10, 10, 0, true},
    {Symbology::kInterleaved2Of5,   '2', {},                   "Interleaved 2 of 5", true,  "ITF",             10, 10, 0, true},
    {Symbology::kEan13,             '3', {},                   "EAN-13",             true,  "EAN13",           11,  7, 0, false},
    {Symbology::kEan8,              '4', {},                   "EAN-8",              true,  "EAN8",             7,  7, 0, false},
    {Symbology::kIndustrial2Of5,    '5', {},                   "Industrial 2 of 5",  true,  kNotDecoded,       10, 10, 0, true},
    {Symbology::kMatrix2Of5,        '6', {},                   "Matrix 2 of 5",      true,  kNotDecoded,       10, 10, 0, true},
    {Symbology::kMsi,               'A', {},                   "MSI",                true,  kNotDecoded,       12, 12, 0, true},
    {Symbology::kCode93,            'C', {},                   "Code 93",            true,  "Code93",          10, 10, 0, false},
    {Symbology::kUpcE,              'E', {},                   "UPC-E",              true,  "UPCE",             9,  7, 0, false},
    {Symbology::kCode128,           'G', {},                   "Code 128",           true,  "Code128",         10, 10, 0, false},
    {Symbology::kDataBar,           0,   code::kDataBar,       "GS1 DataBar",        true,  "DataBar",          0,  0, 0, false},
    {Symbology::kDataBarStacked,    0,   code::kDataBar,       "GS1 DataBar Stacked", false, kNotDecoded,      0,  0, 0, false},
    {Symbology::kDataBarLimited,    0,   code::kDataBar,       "GS1 DataBar Limited", true, kNotDecoded,       0,  0, 0, false},
    {Symbology::kDataBarExpanded,   0,   code::kDataBar,       "GS1 DataBar Expanded", true, "DataBarExpanded", 0,  0, 0, false},
    {Symbology::kQrCode,            0,   code::kQrCode,        "QR Code",            false, "QRCode",           4,  4, 4, false},
    {Symbology::kMicroPdf417,       0,   code::kMicroPdf417,   "MicroPDF417",        false, kNotDecoded,        1,  1, 1, false},
    {Symbology::kPdf417,            0,   code::kPdf417,        "PDF417",             false, "PDF417",           2,  2, 2, false},
    {Symbology::kDataMatrix,        0,   code::kDataMatrix,    "Data Matrix",        false, "DataMatrix",       1,  1, 1, false},
};
// clang-format on

// The row of a symbology; null for kNone.
constexpr const SymbologyRow* RowOf(Symbology symbology) {
    const auto* row = std::ranges::find(kSymbologies, symbology, &SymbologyRow::symbology);
    return row != std::end(kSymbologies) ? row : nullptr;
}

// The row of a barcode type character; null when the printer has no such type.
constexpr const SymbologyRow* BarcodeTypeOf(char typeCharacter) {
    if (typeCharacter == 0)
        return nullptr;
    const auto* row = std::ranges::find(kSymbologies, typeCharacter, &SymbologyRow::typeCharacter);
    return row != std::end(kSymbologies) ? row : nullptr;
}

// The type character of a symbology of the barcode commands.
constexpr char TypeCharacterOf(Symbology symbology) {
    return RowOf(symbology)->typeCharacter;
}

// How many symbologies the barcode commands draw by type character.
constexpr std::size_t kBarcodeTypeCount =
    std::ranges::count_if(kSymbologies, [](const SymbologyRow& r) { return r.typeCharacter != 0; });

}  // namespace quern
