// The one table of the commands the preview reads inside a label frame: a command's code and
// the handler that draws it. A command's drawing is its handler in its draw file, declared
// here with a row in the table.
#include "interpreter/command_handlers.h"

#include <algorithm>
#include <array>

#include "commands/codes.h"
#include "commands/symbologies.h"

namespace quern {

// The handlers, each defined in the draw file named above its group.
namespace draw {

// draw_frame.cpp: the frame, the position and the settings.
CommandHandlerFn LabelEnd, Quantity, LabelSize, BaseReference, Horizontal, Vertical, Direction,
    Magnification, Pitch, ZeroSlash, PrinterSetting, RfidTag;
// draw_text.cpp
CommandHandlerFn ResidentFontText, ScalableFontSettings, ScalableFontText, RasterFontText;
// draw_linear_symbols.cpp
CommandHandlerFn PrinterBarcode, VariableRatioSettings, VariableRatioBarcode, DataBarCode;
// draw_2d_symbols.cpp
CommandHandlerFn QrCodeSettings, MicroPdf417Settings, TwoDimensionalData, Pdf417,
    DataMatrixSettings, DataMatrix;
// draw_graphics.cpp
CommandHandlerFn Graphic;
// draw_areas.cpp
CommandHandlerFn LineOrBox, ReverseArea, CopyArea;

}  // namespace draw

namespace {

// The rows, a row for each resident font code and one for each barcode type character,
// longest code first. Two codes of the same length never both begin one command, so their
// order does not matter.
template <typename Row, std::size_t N, typename Handler>
constexpr auto LongestFirst(const std::array<Row, N>& rows, Handler residentFont, Handler barcode) {
    std::array<Row, N + std::size(code::kResidentFonts) + kBarcodeTypeCount> all{};
    std::size_t n = 0;
    for (const Row& row : rows)
        all[n++] = row;
    for (const std::string_view font : code::kResidentFonts)
        all[n++] = Row{font, residentFont};
    for (const SymbologyRow& symbology : kSymbologies) {
        if (symbology.typeCharacter != 0)
            all[n++] = Row{std::string_view(&symbology.typeCharacter, 1), barcode};
    }
    std::sort(all.begin(), all.end(),
              [](const Row& a, const Row& b) { return a.code.size() > b.code.size(); });
    return all;
}

template <typename Row, std::size_t N>
constexpr bool CodesDiffer(const std::array<Row, N>& rows) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (rows[i].code == rows[j].code)
                return false;
        }
    }
    return true;
}

}  // namespace

namespace {

constexpr auto kHandlers =
    LongestFirst(std::to_array<CommandHandler>({
                     // Frame, position and settings.
                     {code::kLabelEnd, &draw::LabelEnd},
                     {code::kQuantity, &draw::Quantity},
                     {code::kLabelSize, &draw::LabelSize},
                     {code::kBaseReference, &draw::BaseReference},
                     {code::kHorizontal, &draw::Horizontal},
                     {code::kVertical, &draw::Vertical},
                     {code::kDirection, &draw::Direction},
                     {code::kMagnification, &draw::Magnification},
                     {code::kPitch, &draw::Pitch},
                     {code::kZeroSlash, &draw::ZeroSlash},
                     // Any command of the cut, memory and darkness families, whatever follows.
                     {code::kCutSettings.substr(0, 1), &draw::PrinterSetting},
                     {code::kCutSettingsAlt, &draw::PrinterSetting},
                     {code::kClearMemory, &draw::PrinterSetting},
                     {code::kDarkness.substr(0, 1), &draw::PrinterSetting},
                     {code::kAutoReset, &draw::PrinterSetting},
                     {code::kExtendedLength, &draw::PrinterSetting},
                     {code::kSpeed, &draw::PrinterSetting},
                     {code::kPrintMode, &draw::PrinterSetting},
                     {code::kSensorType, &draw::PrinterSetting},
                     {code::kBackFeed, &draw::PrinterSetting},
                     {code::kDarknessAndMediaAdjustment, &draw::PrinterSetting},
                     {code::kPitchOffset, &draw::PrinterSetting},
                     {code::kPitchOffsetAlt, &draw::PrinterSetting},
                     {code::kTearOffset, &draw::PrinterSetting},
                     {code::kPrintType, &draw::PrinterSetting},
                     {code::kPrinterCustom, &draw::PrinterSetting},
                     {code::kLabelSelect, &draw::PrinterSetting},
                     {code::kSensorSelect, &draw::PrinterSetting},
                     {code::kRfidWrite, &draw::RfidTag},
                     // Texts; the resident font codes are added from code::kResidentFonts.
                     {code::kOutlineFontSettings, &draw::ScalableFontSettings},
                     {code::kOutlineFontText, &draw::ScalableFontText},
                     {code::kRasterFontText, &draw::RasterFontText},
                     // Linear symbols: a ratio letter or a type character (added from the symbology
                     // table) opens a printer barcode.
                     {code::kRatio1To2, &draw::PrinterBarcode},
                     {code::kRatio1To3, &draw::PrinterBarcode},
                     {code::kVariableRatioSettings, &draw::VariableRatioSettings},
                     {code::kVariableRatioBarcode, &draw::VariableRatioBarcode},
                     {code::kDataBar, &draw::DataBarCode},
                     // Two-dimensional symbols.
                     {code::kQrCode, &draw::QrCodeSettings},
                     {code::kMicroPdf417, &draw::MicroPdf417Settings},
                     {code::kTwoDimensionalData, &draw::TwoDimensionalData},
                     {code::kPdf417, &draw::Pdf417},
                     {code::kDataMatrix, &draw::DataMatrixSettings},
                     {code::kDataMatrixData, &draw::DataMatrix},
                     // Graphics, lines and areas.
                     {code::kGraphic, &draw::Graphic},
                     {code::kLineOrBox, &draw::LineOrBox},
                     {code::kReverseArea, &draw::ReverseArea},
                     {code::kCopyArea, &draw::CopyArea},
                 }),
                 &draw::ResidentFontText, &draw::PrinterBarcode);
static_assert(CodesDiffer(kHandlers), "a command code is listed twice");

// The rows again, grouped by their code's first byte, each group in the table's order; and
// where each group begins (the group of byte b runs from kGroupStart[b] to kGroupStart[b + 1]).
struct Groups {
    std::array<CommandHandler, kHandlers.size()> rows{};
    std::array<std::size_t, 257> start{};
};

constexpr Groups MakeGroups() {
    Groups g;
    std::size_t n = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        g.start[b] = n;
        for (const CommandHandler& row : kHandlers) {
            if (static_cast<unsigned char>(row.code.front()) == b)
                g.rows[n++] = row;
        }
    }
    g.start[256] = n;
    return g;
}

constexpr bool CodesNotEmpty() {
    for (const CommandHandler& row : kHandlers) {
        if (row.code.empty())
            return false;
    }
    return true;
}
static_assert(CodesNotEmpty(), "a command code is empty");

constexpr Groups kGroups = MakeGroups();

}  // namespace

std::span<const CommandHandler> CommandHandlersFor(unsigned char first) {
    return std::span<const CommandHandler>(kGroups.rows)
        .subspan(kGroups.start[first], kGroups.start[first + 1] - kGroups.start[first]);
}

}  // namespace quern
