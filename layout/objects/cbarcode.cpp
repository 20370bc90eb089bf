/*
 * Loads an EAN-13 section and, for each record, draws the symbol as a bitmap on the host and sends
 * it as a graphic. Loading converts the bar sizes from millimetres to dots once, so the drawing
 * works in dots only. CBarCodeCommands then composes the value, fills in the drawing and font
 * request, draws, pads the bitmap and appends it at the object's position. The object stays
 * unchanged between records except for its count of debug pictures.
 */
#include "layout/objects/cbarcode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/kirolabel.h"
#include "layout/objectparts.h"
#include "platform/fonts.h"
#include "platform/png.h"
#include "raster/ean13.h"
#include "commands/writer.h"
#include "raster/graphicdata.h"

namespace quern {

namespace {

constexpr std::size_t kMaxFontName = 255;

// Millimetres to whole dots, the fraction cut off.
std::int32_t TruncatedDots(double mm, double dotsPerMm) {
    // Truncation goes toward zero: 2.99 mm at 8 dots per mm is 23.92 and becomes 23.
    const double dots = std::trunc(mm * dotsPerMm);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // A double outside the range of the integer type has no defined conversion, so the value is
    // clamped first. NaN is caught separately because clamp would let it through.
    return static_cast<std::int32_t>(std::isnan(dots) ? 0.0 : std::clamp(dots, lo, hi));
}

}  // namespace

void TKiroLabel::LoadCBarCode(const std::string& section) {
    auto object = std::make_unique<TCBarCode>();
    TCBarCode& o = *object;
    const TKiroIniFile& ini = Ini();
    o.Name = section;
    ReadPosition(o, 1.0);
    o.CodeType = ini.ReadInteger(section, "CodeType", 0);
    // The sizes depend on DotsPerMm at this moment; a later change of the label's resolution would
    // not reach them.
    o.Width = TruncatedDots(ini.ReadFloat(section, "Width", 0.0), DotsPerMm);
    o.Height = TruncatedDots(ini.ReadFloat(section, "Height", 0.0), DotsPerMm);
    o.Desceder = TruncatedDots(ini.ReadFloat(section, "Desceder", 0.0), DotsPerMm);
    o.Readable = ini.ReadBool(section, "Readable", true);
    o.ValueType = ReadValueType(section);
    o.FONTHEIGHT = ini.ReadInteger(section, "FONTHEIGHT", 0);
    o.FONTWIDTH = ini.ReadInteger(section, "FONTWIDTH", 0);
    o.FONTBOLD = ini.ReadInteger(section, "FONTBOLD", 0);
    o.FONTITALIC = ini.ReadInteger(section, "FONTITALIC", 0);
    o.FONTUNDERLINE = ini.ReadInteger(section, "FONTUNDERLINE", 0);
    o.FONTSTRIKEOUT = ini.ReadInteger(section, "FONTSTRIKEOUT", 0);
    o.FontTop = ini.ReadInteger(section, "FontTop", 0);
    o.FontLeft = ini.ReadInteger(section, "FontLeft", 0);
    o.FontSize = ini.ReadInteger(section, "FontSize", 0);
    o.FONTNAME = ini.ReadString(section, "FONTNAME", "arial").substr(0, kMaxFontName);
    o.Text = ReadTemplate(section, "TEXT", "TRUETYPE ERROR");
    Objects.Add(std::move(object));
}

std::string TKiroGIN::CBarCodeCommands(const TCBarCode& o, std::string_view record) const {
    const std::string value = ComposeValue(o.Text, o.ValueType, record);
    // Trimming serves this test only: a value of blanks prints nothing, but one with digits goes
    // to the drawing with its blanks still in place.
    if (Trim(value).empty() || o.CodeType != 0)
        return {};

    // The fraction of the resolution is dropped here, so 11.8 dots per mm would count as 11 in the
    // font size.
    const auto d = static_cast<std::int32_t>(Label.DotsPerMm);
    Ean13Drawing drawing;
    drawing.width = o.Width;
    drawing.height = o.Height;
    drawing.desceder = o.Desceder;
    drawing.readable = o.Readable;
    drawing.fontTop = o.FontTop;
    drawing.fontLeft = o.FontLeft;
    // FontSize is in points at the printer's resolution; 0 leaves the host's default size.
    FontRequest& font = drawing.font;
    font.family = Utf8FromUnicode(Label.Code().ToUnicode(o.FONTNAME));
    font.height = PointsToHeight(
        RoundHalfAway(static_cast<long double>(o.FontSize) * d * 25.399L / kFontPixelsPerInch));
    font.language = Label.Code().FontLanguage();
    // The sum decides whether the layout adjusts the font at all, and is taken in 64 bits so that
    // six large settings cannot overflow it. FONTBOLD = 700 alone is enough: the height from
    // FontSize stays, and only the weight becomes 700.
    const long long adjusted = static_cast<long long>(o.FONTWIDTH) + o.FONTHEIGHT + o.FONTBOLD +
                               o.FONTITALIC + o.FONTUNDERLINE + o.FONTSTRIKEOUT;
    if (adjusted > 0) {
        // Only the low byte of each style setting counts: 1 switches the style on, 256 does not.
        font.italic = (o.FONTITALIC & 0xFF) != 0;
        font.underline = (o.FONTUNDERLINE & 0xFF) != 0;
        font.strikeOut = (o.FONTSTRIKEOUT & 0xFF) != 0;
        // Both sizes must be positive to replace the height from FontSize. With FONTHEIGHT 30 and
        // FONTWIDTH 0 neither is used.
        if (o.FONTHEIGHT > 0 && o.FONTWIDTH > 0) {
            font.height = -o.FONTHEIGHT;
            font.averageWidth = o.FONTWIDTH;
        }
        font.weight = o.FONTBOLD;
    }

    MonoBitmap image = DrawEAN13Bitmap(value, drawing, Fonts());
    // Padding comes after drawing, so the bars keep their size and only the bitmap's edges grow: a
    // width of 190 dots becomes 192, which fills whole bytes.
    image.Resize(RoundUpTo8(image.Width()), RoundUpTo8(image.Height()));
    if (!Label.Environment().debugPngDir.empty())
        WriteDebugPng(image, Label.Environment().debugPngDir, o.Name, ++o.PicturesWritten);

    const DotPosition at = PositionDots(*this, o);
    std::string out;
    AppendGraphicPlacement(out, o.Rotate, static_cast<std::int32_t>(at.h + 1),
                           static_cast<std::int32_t>(at.v + 1), image);
    return out;
}

}  // namespace quern
