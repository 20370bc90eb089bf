/*
 * Draws text in a host font, already turned, and sends it as a graphic at a corner worked out from
 * the anchor. Prepare settles the position and, where possible, the layout of the image before the
 * labels. AppendCommands then composes the value and redraws only when the value or the fit value
 * differs from what the render cache holds for this object. RenderHostFontText produces the same
 * kind of image directly, without the prepared layout or the cached drawing.
 */
#include "objects/host_font_text.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/printer_barcode.h"
#include "objects/render_cache.h"
#include "platform/error.h"
#include "platform/images/png.h"
#include "platform/message.h"
#include "platform/text/codepage.h"
#include "platform/text/fonts.h"
#include "raster/truetype.h"

namespace quern {

namespace {

// Width of the box that fits a barcode of n characters in modules two dots wide, in
// millimetres × dots per millimetre: (n + 3) × 127/680 × 10, formed as a 64-bit real first.
double BarcodeFitWidth(std::size_t n) {
    // For 10 characters this is 13 × 127/680 × 10, about 24.28, which ImageSpec passes to
    // job.Dots.
    return (static_cast<double>(n) + 3) * static_cast<double>(BarcodeModuleMm(2)) * 10;
}

}  // namespace

void HostFontText::Load(const SectionReader& s) {
    LoadPosition(s);
    fontSize = s.Integer("FONTSIZE", 10);
    fontHeightDots = s.Integer("FONTHEIGHT", 0);
    fontWidthDots = s.Integer("FONTWIDTH", 0);
    fontBold = s.Integer("FONTBOLD", 0);
    fontItalic = s.Integer("FONTITALIC", 0);
    fontUnderline = s.Integer("FONTUNDERLINE", 0);
    fontStrikeOut = s.Integer("FONTSTRIKEOUT", 0);
    fontPitchDots = s.Integer("FONTPITCH", 0);
    alignment = s.Integer("ALIGNMENT", 0);
    boxWidthMm = s.Float("RectWidth", 0.0);
    boxHeightMm = s.Float("RectHeight", 0.0);
    wordWrap = s.Bool("WordWrap", false);
    bigFont = s.Bool("BigFont", false);
    barcodeFix = s.Integer("BarcodeFix", 0);
    rotation = Rotation::FromDegrees(s.Integer("Rotate", 0));
    fontName = s.String("FONTNAME", "arial");
    valueType = s.ValueType();
    text = s.Template("TEXT", "TRUETYPE ERROR");
    // barcodeFix has to be read before this test, since it decides whether the fit template is
    // parsed at all.
    if (barcodeFix == 1)
        fitText = s.Template("BCTEXT", "TRUETYPE ERROR");
}

FontRequest HostFontRequest(const JobContext& job, const HostFontKeys& keys, std::int32_t points,
                            bool styled) {
    FontRequest font;
    font.family = Utf8FromUnicode(job.Code().ToUnicode(keys.name));
    font.height = PointsToHeight(points);
    font.language = job.Code().FontLanguage();
    // Without styling, only the face, the height from the points and the language are set; the
    // other fields keep the defaults of FontRequest.
    if (!styled)
        return font;
    // One dimension alone is ignored: a height of 30 with width 0 keeps the height from the
    // points, while 30 with 12 gives height -30 and average width 12.
    if (keys.heightDots > 0 && keys.widthDots > 0) {
        font.height = -keys.heightDots;
        font.averageWidth = keys.widthDots;
    }
    font.weight = keys.weight;
    // Only the low byte counts, so 1 and -1 switch a style on but 256 leaves it off.
    font.italic = (keys.italic & 0xFF) != 0;
    font.underline = (keys.underline & 0xFF) != 0;
    font.strikeOut = (keys.strikeOut & 0xFF) != 0;
    return font;
}

std::int32_t PointsAtResolution(std::int32_t points, long double dotsPerMm) {
    // Everything is multiplied as a long double and rounded once at the end; 10 points at 8 dots
    // per millimetre make 2031.92 before the division.
    return RoundHalfAway(static_cast<long double>(points) * dotsPerMm * 25.399L /
                         kFontPixelsPerInch);
}

namespace {

FontRequest FontOf(const JobContext& job, const HostFontText& o) {
    // Without bigFont the size gives the same height in dots at every resolution; with it the
    // text is fontSize points high on the label.
    const std::int32_t points =
        o.bigFont ? PointsAtResolution(o.fontSize, job.DotsPerMm()) : o.fontSize * 2;
    // FONTBOLD counts in hundreds here, so 7 asks for weight 700. The keys apply even when they
    // are all 0, unlike in the drawn EAN-13 symbol.
    return HostFontRequest(job,
                           {o.fontName, o.fontHeightDots, o.fontWidthDots, o.fontBold * 100,
                            o.fontItalic, o.fontUnderline, o.fontStrikeOut},
                           points, true);
}

// The first character of the value that no face of the font has, and its place (1-based).
void FindUndrawable(const JobContext& job, const HostFontText& o, std::string_view value,
                    TextDrawing& drawn) {
    // The flag records that the scan was made, so a clean result is remembered too and a repeated
    // value is not scanned again.
    drawn.glyphsChecked = true;
    drawn.undrawable = 0;
    HostFont& font = job.Fonts().Font(FontOf(job, o));
    // Decoding first makes the reported place count characters rather than bytes of the code page.
    const std::u32string text = job.Code().ToUnicode(value);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // Control characters are passed over, as a font need not have glyphs for them.
        if (c < 0x20 || c == 0x7F || font.HasGlyph(c))
            continue;
        drawn.undrawable = c;
        drawn.undrawableAt = i + 1;
        return;
    }
}

// What the object's image is drawn as, its font aside.
TextImageSpec ImageSpec(const JobContext& job, const HostFontText& o, std::string_view fit) {
    TextImageSpec request;
    // RectWidth alone switches the box on. With barcodeFix 1 its width comes from the length of
    // the fit value instead, but a RectWidth of 0 still means no box.
    request.box = o.boxWidthMm > 0;
    request.boxWidth =
        o.barcodeFix == 1 ? job.Dots(BarcodeFitWidth(fit.size())) : job.Dots(o.boxWidthMm);
    request.boxHeight = job.Dots(o.boxHeightMm);
    request.extraSpacing = o.fontPitchDots > 0 ? o.fontPitchDots : 0;
    request.align = o.alignment == 1   ? TextAlign::Right
                    : o.alignment == 2 ? TextAlign::Centre
                                       : TextAlign::Left;
    request.wordWrap = o.wordWrap;
    request.rotation = o.rotation.code;
    return request;
}

// The image for the value into DRAWN, in the room it has from the labels before, as SPEC
// says (none: as ImageSpec says for the fit value).
void DrawInto(const JobContext& job, const HostFontText& o, std::string_view value,
              std::string_view fit, const std::optional<TextImageSpec>& spec, TextDrawing& drawn) {
    // The font is looked up once and its address stays in the cache entry, so the font must live
    // at that address for as long as the entry is used.
    if (drawn.font == nullptr)
        drawn.font = &job.Fonts().Font(FontOf(job, o));
    job.Code().ToUnicode(value, drawn.unicode);
    DrawTextImage(*drawn.font, spec ? *spec : ImageSpec(job, o, fit), drawn.unicode, &drawn.cut,
                  drawn.image);
}

}  // namespace

MonoBitmap RenderHostFontText(const JobContext& job, const HostFontText& o, std::string_view value,
                              std::string_view fit, bool* cut) {
    TextImageSpec request = ImageSpec(job, o, fit);
    request.font = FontOf(job, o);
    return DrawTextImage(job.Fonts(), request, job.Code().ToUnicode(value), cut);
}

void HostFontText::Prepare(const JobContext& job) {
    // Clearing both first keeps a failed or repeated Prepare from leaving values of an earlier job
    // behind. The position is stored before the layout is tried, so it survives a failure there.
    at_.reset();
    spec_.reset();
    try {
        at_ = job.PositionOf(*this);
        if (barcodeFix != 1)
            spec_ = ImageSpec(job, *this, {});
    } catch (const QuernError&) {
    }
}

void HostFontText::AppendCommands(const JobContext& job, std::string_view record,
                                  std::string& out) const {
    const DotPosition at = at_ ? *at_ : job.PositionOf(*this);
    std::int64_t hd = at.h, vd = at.v;
    std::string fit;
    std::string_view value;
    try {
        // The fit value is composed into a string of its own, while the main value is only a view
        // of text held elsewhere; the cache entry therefore takes a copy of it below.
        if (barcodeFix == 1)
            fit = job.ComposeValue(fitText, valueType, record);
        value = job.ComposeInBuffer(text, valueType, record);
    } catch (const std::exception&) {
        // Whatever went wrong in composing either value is reported as one error that names the
        // section.
        throw QuernError("Q108", {{"section", name}});
    }
    if (Trim(value).empty())
        return;

    TextDrawing& drawn = job.Cache().TextOf(*this);
    // The fit value is compared as well because its length can change the box width while the text
    // stays the same.
    if (!drawn.valid || drawn.value != value || drawn.fit != fit) {
        // The entry is marked invalid until the drawing has succeeded; otherwise an exception
        // could leave a half-changed image paired with the old value, and a later label would
        // reuse it.
        drawn.valid = false;
        drawn.glyphsChecked = false;
        DrawInto(job, *this, value, fit, spec_, drawn);
        drawn.value = value;
        drawn.fit = fit;
        drawn.valid = true;
        const std::string& pictureDir = job.PictureFolder();
        // This sits inside the redraw branch, so a label that reuses the image writes no further
        // picture.
        if (!pictureDir.empty())
            WriteDebugPng(drawn.image, pictureDir, name, job.Cache().NextPictureNumber(*this));
    }
    // The note is filled even when the image is reused, from results kept in the entry. The glyph
    // scan waits until a note is wanted, which spares ordinary printing its cost.
    if (HostDrawingNote* note = job.Cache().DrawingNote()) {
        note->overflow = drawn.cut;
        if (!drawn.glyphsChecked)
            FindUndrawable(job, *this, value, drawn);
        if (drawn.undrawable != 0) {
            note->undrawable = drawn.undrawable;
            note->undrawableAt = drawn.undrawableAt;
            note->undrawableBy =
                Message("check-by-font",
                        {{"font", Utf8FromUnicode(job.Code().ToUnicode(fontName))}})
                    .Text();
        }
    }
    const MonoBitmap& image = drawn.image;
    const std::int32_t w = image.Width(), h = image.Height();

    // Rotated text grows away from the anchor as upright text does.
    switch (rotation.code) {
        // The width and height are those of the turned image. With the anchor at v = 100 and an
        // image 80 dots high, the graphic starts at 20.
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
    if (rotation.IsTurned()) {
        // An image that would start above the edge is moved to 1: v = 50 less 80 gives -30, hence
        // 1. A result of exactly 0 stays.
        if (vd < 0)
            vd = 1;
        // Code 1 is left out because it subtracts nothing from the horizontal position.
        if (hd < 0 && rotation.code != 1)
            hd = 1;
    }
    // The direction is 0 because the image is already turned, and sending the rotation would turn
    // it twice. positionAdds comes after the limit, so a position limited to 1 with an addition of
    // 5 ends at 6.
    AppendGraphicPlacement(out, 0, static_cast<std::int32_t>(hd + positionAdds.h),
                           static_cast<std::int32_t>(vd + positionAdds.v), image);
}

}  // namespace quern
