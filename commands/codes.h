// The printer's command language, spelled once. A command is ESC, its code and its
// parameters; the parameters end where the next ESC begins unless a count says how many bytes
// follow. The writer (commands/writer.h) appends these codes and the preview reads them back
// through the same names, so a code is found by one search.
#pragma once

#include <string_view>

namespace quern::code {

// The byte that starts every command.
inline constexpr char kEsc = '\x1B';

// Job and label frame.
inline constexpr std::string_view kLabelStart = "A";    // opens a label or a settings block
inline constexpr std::string_view kLabelEnd = "Z";      // closes it
inline constexpr std::string_view kQuantity = "Q";      // copies of the label, plain decimal
inline constexpr std::string_view kCutSettings = "~A";  // cut count, at least four digits
inline constexpr std::string_view kCutSettingsAlt =
    std::string_view("\0", 1);                            // the same, cut mode 1
inline constexpr std::string_view kLabelSize = "A1";      // height and width, four digits each
inline constexpr std::string_view kBaseReference = "A3";  // "A3H" nnnn "V" nnnn
inline constexpr std::string_view kClearMemory = "*";

// Printer settings in the job header (no ink).
inline constexpr std::string_view kExtendedLength = "EX0";
inline constexpr std::string_view kAutoReset = "AR";
inline constexpr std::string_view kSpeed = "CS";
inline constexpr std::string_view kDarkness = "#E";
inline constexpr std::string_view kZeroSlash = "W";
inline constexpr std::string_view kPrintMode = "CP";
inline constexpr std::string_view kSensorType = "CI";
inline constexpr std::string_view kBackFeed = "CE";
inline constexpr std::string_view kDarknessAndMediaAdjustment = "CD";  // ddd "," mmmm
inline constexpr std::string_view kPitchOffset = "CB";                 // sign and digits
inline constexpr std::string_view kPitchOffsetAlt = "PO3";
inline constexpr std::string_view kLabelSelect = "YE";
inline constexpr std::string_view kSensorSelect = "IG";
inline constexpr std::string_view kPrintType = "PH";
inline constexpr std::string_view kTearOffset = "PO2";
inline constexpr std::string_view kPrinterCustom = "PC";  // "PC" number "," value

// Position, direction and character parameters.
inline constexpr std::string_view kHorizontal = "H";     // dot column + 1, four digits
inline constexpr std::string_view kVertical = "V";       // dot row + 1, four digits
inline constexpr std::string_view kDirection = "%";      // 0 to 3
inline constexpr std::string_view kMagnification = "L";  // hh vv
inline constexpr std::string_view kPitch = "P";          // extra dots between characters

// Texts.
inline constexpr std::string_view kOutlineFontSettings = "$";  // s "," w "," h "," v CR
inline constexpr std::string_view kOutlineFontText = "$=";
inline constexpr std::string_view kRasterFontText = "RD";

// Resident bitmap fonts: the code, then the text. Longer codes that share a first letter
// with a shorter one come first, so that a reader may take the first match.
inline constexpr std::string_view kResidentFonts[] = {"XU", "XS", "XM", "XB", "XL", "WB",
                                                      "WL", "OA", "OB", "U",  "S",  "M"};

// Linear barcodes: ratio letters, type character, module width, height, data.
inline constexpr std::string_view kVariableRatioSettings = "BT";
inline constexpr std::string_view kVariableRatioBarcode = "BW";
inline constexpr std::string_view kDataBar = "EU";

// Two-dimensional codes.
inline constexpr std::string_view kQrCode = "2D30,";
inline constexpr std::string_view kMicroPdf417 = "2D12,";
inline constexpr std::string_view kTwoDimensionalData = "DN";  // nnnn "," and nnnn bytes
inline constexpr std::string_view kPdf417 = "BK";
inline constexpr std::string_view kDataMatrix = "BX";
inline constexpr std::string_view kDataMatrixData = "DC";

// Graphics, lines, areas, tags.
inline constexpr std::string_view kGraphic = "GB";  // xxx yyy then xxx * yyy * 8 bytes
inline constexpr std::string_view kLineOrBox = "FW";
inline constexpr std::string_view kReverseArea = "(";
inline constexpr std::string_view kCopyArea = "WD";
inline constexpr std::string_view kRfidWrite = "IP0";

}  // namespace quern::code

// ---- Barcode ratio letters and type characters -----------------------------------------
namespace quern::code {

// Optional letters before a barcode's type character: narrow to wide element ratio. Without
// one the ratio is 1:2 as well.
inline constexpr std::string_view kRatio1To2 = "D";
inline constexpr std::string_view kRatio1To3 = "B";
inline constexpr std::string_view kRatio2To5 = "BD";

// A barcode's type character, which follows the ratio letters (or opens the command), is
// the symbology's row in commands/symbologies.h.

}  // namespace quern::code
