/*
 * Draws the symbol upright as a bitmap on the host and sends it as a graphic, with the direction
 * code left to the placement command. Each label composes its value, draws it afresh, pads the
 * image and appends it. The job's cache supplies only an optional note, filled with facts about
 * the drawing, and the number of the next debug picture.
 */
#include "objects/drawn_ean13.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commands/writer.h"
#include "fields/check_digit.h"
#include "fields/numtext.h"
#include "objects/host_font_text.h"
#include "objects/job_context.h"
#include "objects/render_cache.h"
#include "platform/images/png.h"
#include "platform/text/fonts.h"
#include "raster/ean13.h"
#include "raster/graphicdata.h"

namespace quern {

void DrawnEan13::Load(const SectionReader& s) {
    LoadPosition(s, 1.0);
    codeType = s.Integer("CodeType", 0);
    widthDots = s.TruncatedDots("Width");
    heightDots = s.TruncatedDots("Height");
    guardBarExtension = s.TruncatedDots("Desceder");
    readable = s.Bool("Readable", true);
    valueType = s.ValueType();
    fontHeightDots = s.Integer("FONTHEIGHT", 0);
    fontWidthDots = s.Integer("FONTWIDTH", 0);
    fontBold = s.Integer("FONTBOLD", 0);
    fontItalic = s.Integer("FONTITALIC", 0);
    fontUnderline = s.Integer("FONTUNDERLINE", 0);
    fontStrikeOut = s.Integer("FONTSTRIKEOUT", 0);
    fontTopDots = s.Integer("FontTop", 0);
    fontLeftDots = s.Integer("FontLeft", 0);
    fontSize = s.Integer("FontSize", 0);
    fontName = s.Text("FONTNAME", "arial");
    text = s.Template("TEXT", "TRUETYPE ERROR");
}

void DrawnEan13::AppendCommands(const JobContext& job, std::string_view record,
                                std::string& out) const {
    const std::string value = job.ComposeValue(text, valueType, record);
    // Leaving here, before the cache is touched, means a skipped symbol uses no picture number and
    // leaves the drawing note alone.
    if (Trim(value).empty() || codeType != 0)
        return;
    // The cast drops any fraction before the font size is scaled: 11.8 dots per millimetre would
    // count as 11.
    const auto d = static_cast<std::int32_t>(job.DotsPerMm());
    Ean13Drawing drawing;
    drawing.width = widthDots;
    drawing.height = heightDots;
    drawing.guardBarExtension = guardBarExtension;
    drawing.readable = readable;
    drawing.fontTop = fontTopDots;
    drawing.fontLeft = fontLeftDots;
    // fontSize is in points at the printer's resolution; 0 leaves the host's default size. The
    // other keys apply only when they add up to more than 0.
    const long long adjusted = static_cast<long long>(fontWidthDots) + fontHeightDots + fontBold +
                               fontItalic + fontUnderline + fontStrikeOut;
    // The sum is 64-bit so that six large keys cannot overflow it. FONTBOLD 700 alone switches the
    // keys on, while FONTHEIGHT -10 with FONTUNDERLINE 1 sums to -9 and switches them all off.
    drawing.font = HostFontRequest(job,
                                   {fontName, fontHeightDots, fontWidthDots, fontBold, fontItalic,
                                    fontUnderline, fontStrikeOut},
                                   PointsAtResolution(fontSize, d), adjusted > 0);
    MonoBitmap image = DrawEAN13Bitmap(value, drawing, job.Fonts());
    if (HostDrawingNote* note = job.Cache().DrawingNote()) {
        // The symbol carries the value's last twelve digits and the check digit it adds.
        const std::string_view digits = Trim(value);
        // The length test must come first, because stepping back twelve characters from the end of
        // a shorter value would leave the string. A thirteen-digit value loses its first digit
        // here, and a value that fails the test leaves symbolData as it was.
        if (digits.size() >= 12 && std::all_of(digits.end() - 12, digits.end(),
                                               [](char c) { return c >= '0' && c <= '9'; }))
            note->symbolData = AppendCheckDigit(1, digits.substr(digits.size() - 12));
        // Integer division gives whole dots: 285 and 300 both give 3, and a width below 95 gives
        // 0.
        note->moduleDots = widthDots / 95;
    }
    // Padding comes before the debug picture, so the picture has the size that is sent: 285 dots
    // become 288.
    image.Resize(RoundUpTo8(image.Width()), RoundUpTo8(image.Height()));
    const std::string& pictureDir = job.PictureFolder();
    if (!pictureDir.empty())
        WriteDebugPng(image, pictureDir, name, job.Cache().NextPictureNumber(*this));
    const DotPosition at = job.CommandPositionOf(*this);
    AppendGraphicPlacement(out, rotation.code, static_cast<std::int32_t>(at.h),
                           static_cast<std::int32_t>(at.v), image);
}

}  // namespace quern
