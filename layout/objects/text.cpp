/*
 * Reads host-font text sections into objects and turns such an object and a record into a graphic
 * placement command. LoadText fills a TKiroText and hands it to the label's object list.
 * TrueTypeTextCommands then composes the value, has RenderTrueTypeText draw it and places the
 * bitmap relative to the object's position. The drawing stays in the object's LastDrawn, so a
 * record that composes to the same value and fit value reuses it. The object's other fields must
 * therefore stay fixed after the first drawing: changing them would not cause a redraw.
 */
#include "layout/objects/text.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"
#include "platform/error.h"
#include "platform/fonts.h"
#include "platform/png.h"
#include "commands/writer.h"
#include "raster/graphicdata.h"
#include "raster/truetype.h"

namespace quern {

namespace {

// Width of the box that fits a barcode of n characters, in millimetres × dots per millimetre:
// (n + 3) × 127/680 × 10, formed as a 64-bit real first.
double BarcodeFitWidth(std::size_t n) {
    // Ten characters give 13 × 0.186765 × 10, about 24.28; an empty fit value still gives about
    // 5.60 because of the added 3.
    return (static_cast<double>(n) + 3) * 0.18676470588235294 * 10;
}

}  // namespace

void TKiroLabel::LoadText(const std::string& section) {
    auto object = std::make_unique<TKiroText>();
    TKiroText& o = *object;
    const TKiroIniFile& ini = Ini();
    o.Name = section;
    ReadPosition(o);
    o.FONTSIZE = ini.ReadInteger(section, "FONTSIZE", 10);
    o.FONTHEIGHT = ini.ReadInteger(section, "FONTHEIGHT", 0);
    o.FONTWIDTH = ini.ReadInteger(section, "FONTWIDTH", 0);
    o.FONTBOLD = ini.ReadInteger(section, "FONTBOLD", 0);
    o.FONTITALIC = ini.ReadInteger(section, "FONTITALIC", 0);
    o.FONTUNDERLINE = ini.ReadInteger(section, "FONTUNDERLINE", 0);
    o.FONTSTRIKEOUT = ini.ReadInteger(section, "FONTSTRIKEOUT", 0);
    o.FONTPITCH = ini.ReadInteger(section, "FONTPITCH", 0);
    o.ALIGNMENT = ini.ReadInteger(section, "ALIGNMENT", 0);
    o.RectWidth = ini.ReadFloat(section, "RectWidth", 0.0);
    o.RectHeight = ini.ReadFloat(section, "RectHeight", 0.0);
    o.WordWrap = ini.ReadBool(section, "WordWrap", false);
    o.BigFont = ini.ReadBool(section, "BigFont", false);
    o.BarcodeFix = ini.ReadInteger(section, "BarcodeFix", 0);
    o.Rotate = RotationCode(ini.ReadInteger(section, "Rotate", 0));
    o.FONTNAME = ini.ReadString(section, "FONTNAME", "arial");
    o.ValueType = ReadValueType(section);
    o.Text = ReadTemplate(section, "TEXT", "TRUETYPE ERROR");
    if (o.BarcodeFix == 1)
        o.FitText = ReadTemplate(section, "BCTEXT", "TRUETYPE ERROR");
    // The list takes ownership last, so an exception from a read above frees the half-filled
    // object and adds nothing.
    Objects.Add(std::move(object));
}

MonoBitmap RenderTrueTypeText(const TKiroGIN& gin, const TKiroText& o, std::string_view value,
                              std::string_view fit) {
    const TKiroLabel& label = gin.Label;
    TextImageSpec request;
    // RectWidth alone decides whether there is a box. BarcodeFix 1 only swaps its width for one
    // worked out from the byte count of the fit value.
    request.box = o.RectWidth > 0;
    request.boxWidth =
        o.BarcodeFix == 1 ? label.Dots(BarcodeFitWidth(fit.size())) : label.Dots(o.RectWidth);
    request.boxHeight = label.Dots(o.RectHeight);

    // Without BigFont the size gives the same height in dots at every resolution; with it the
    // text is FONTSIZE points high on the label.
    const std::int32_t points = o.BigFont
                                    ? RoundHalfAway(static_cast<long double>(o.FONTSIZE) *
                                                    label.DotsPerMm * 25.399L / kFontPixelsPerInch)
                                    : o.FONTSIZE * 2;
    FontRequest& font = request.font;
    font.family = Utf8FromUnicode(label.Code().ToUnicode(o.FONTNAME));
    font.height = PointsToHeight(points);
    // An explicit size wins only when both values are above 0. With just one of them set, the
    // height worked out from FONTSIZE stands.
    if (o.FONTHEIGHT > 0 && o.FONTWIDTH > 0) {
        font.height = -o.FONTHEIGHT;
        font.averageWidth = o.FONTWIDTH;
    }
    font.weight = o.FONTBOLD * 100;
    // Only the low byte counts for these three flags: 1 and -1 turn the style on, 256 leaves it
    // off.
    font.italic = (o.FONTITALIC & 0xFF) != 0;
    font.underline = (o.FONTUNDERLINE & 0xFF) != 0;
    font.strikeOut = (o.FONTSTRIKEOUT & 0xFF) != 0;
    font.language = label.Code().FontLanguage();

    request.extraSpacing = o.FONTPITCH > 0 ? o.FONTPITCH : 0;
    request.align = o.ALIGNMENT == 1   ? TextAlign::Right
                 : o.ALIGNMENT == 2 ? TextAlign::Centre
                                    : TextAlign::Left;
    request.wordWrap = o.WordWrap;
    request.rotation = o.Rotate;
    return DrawTextImage(gin.Fonts(), request, label.Code().ToUnicode(value));
}

std::string TKiroGIN::TrueTypeTextCommands(const TKiroText& o, std::string_view record) const {
    const DotPosition at = PositionDots(*this, o);
    // Held in 64 bits so that subtracting the image size below cannot overflow.
    std::int64_t hd = at.h, vd = at.v;
    std::string fit, value;
    try {
        if (o.BarcodeFix == 1)
            fit = ComposeValue(o.FitText, o.ValueType, record);
        value = ComposeValue(o.Text, o.ValueType, record);
    } catch (const std::exception&) {
        throw QuernError("format error: [" + o.Name + "]");
    }
    // A blank value sends no command and leaves LastDrawn alone, so the next record can still
    // reuse the image.
    if (Trim(value).empty())
        return {};

    TKiroText::Drawn& drawn = o.LastDrawn;
    if (!drawn.valid || drawn.value != value || drawn.fit != fit) {
        // Cleared before drawing because, if RenderTrueTypeText throws, the entry still pairs with
        // the old value; the next call then draws again. It is set back once image, value and fit
        // belong together.
        drawn.valid = false;
        drawn.image = RenderTrueTypeText(*this, o, value, fit);
        drawn.value = value;
        drawn.fit = fit;
        drawn.valid = true;
        if (!Label.Environment().debugPngDir.empty())
            WriteDebugPng(drawn.image, Label.Environment().debugPngDir, o.Name,
                          ++o.PicturesWritten);
    }
    const MonoBitmap& image = drawn.image;
    const std::int32_t w = image.Width(), h = image.Height();

    // Rotated text grows away from the anchor as upright text does.
    switch (o.Rotate) {
        // The size is that of the rotated image. From position (100, 200) with an image 40 wide
        // and 120 high, code 1 gives (100, 80), code 2 gives (60, 80) and code 3 gives (60, 200).
        case 1:
            vd -= h;
            break;
        case 2:
            vd -= h;
            hd -= w;
            break;
        case 3:
            hd -= w;
            break;
        default:
            break;
    }
    if (o.Rotate >= 1 && o.Rotate <= 3) {
        // A shift can pass the edge: a negative coordinate becomes 1 and goes out as 2 after the
        // added 1, while 0 goes out as 1. Code 1 does not shift hd, so hd is left as it is there.
        if (vd < 0)
            vd = 1;
        if (hd < 0 && o.Rotate != 1)
            hd = 1;
    }
    std::string out;
    AppendGraphicPlacement(out, 0, static_cast<std::int32_t>(hd + 1),
                           static_cast<std::int32_t>(vd + 1), image);
    return out;
}

}  // namespace quern
