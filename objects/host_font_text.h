#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "objects/job_context.h"
#include "objects/label_object.h"
#include "platform/images/bitmap.h"
#include "platform/text/fonts.h"
#include "raster/truetype.h"

namespace quern {

// Text in a host font ("T" sections), drawn on the host and sent as a graphic. Rotate is in
// degrees. The image drawn last is kept in the job's render cache.
class HostFontText : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    std::string fontName;
    std::int32_t fontSize = 10;
    std::int32_t fontHeightDots = 0;  // cell height, only together with fontWidthDots
    std::int32_t fontWidthDots = 0;   // average character width
    std::int32_t fontBold = 0;        // weight in hundreds
    std::int32_t fontItalic = 0;
    std::int32_t fontUnderline = 0;
    std::int32_t fontStrikeOut = 0;
    std::int32_t fontPitchDots = 0;  // extra dots after every character
    std::int32_t alignment = 0;      // 0 left, 1 right, 2 centre
    bool wordWrap = false;
    bool bigFont = false;         // fontSize in points at the printer's resolution
    std::int32_t barcodeFix = 0;  // 1: the box is as wide as the fit value's barcode
    char valueType = 'C';
    double boxWidthMm = 0.0;  // above 0 the text is laid out in a box
    double boxHeightMm = 0.0;
    ValueTemplate text;
    ValueTemplate fitText;  // parsed only when barcodeFix is 1

  private:
    // Worked out before the first label: the position in dots and, unless the box fits each
    // label's barcode, how the image is drawn. None when working it out failed: each label
    // works it out again and raises the error where it always has.
    std::optional<DotPosition> at_;
    std::optional<TextImageSpec> spec_;
};

// The object's image for a value and a fit value (empty unless barcodeFix is 1), rotated.
// *cut (when given) tells whether the box cut some of the text.
MonoBitmap RenderHostFontText(const JobContext& job, const HostFontText& o, std::string_view value,
                              std::string_view fit, bool* cut = nullptr);

// The font keys of a host-drawn text as the layout gives them.
struct HostFontKeys {
    std::string_view name;        // in the layout's code page
    std::int32_t heightDots = 0;  // cell height, only together with widthDots
    std::int32_t widthDots = 0;   // average character width
    std::int32_t weight = 0;
    std::int32_t italic = 0, underline = 0, strikeOut = 0;  // on when the low byte is not 0
};

// The font a host-drawn text asks for: the named face `points` high, or as high and wide as
// the keys' dots when both are above 0; `styled`: whether the keys' weight, styles and dots
// apply at all.
FontRequest HostFontRequest(const JobContext& job, const HostFontKeys& keys, std::int32_t points,
                            bool styled);
// A font size in points at the printer's resolution as points of the host's text (halves
// away from zero).
std::int32_t PointsAtResolution(std::int32_t points, long double dotsPerMm);

}  // namespace quern
