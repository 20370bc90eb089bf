#pragma once

#include <cstdint>
#include <string>

#include "objects/label_object.h"

namespace quern {

// An EAN-13 symbol drawn on the host, bar by bar, with its digits in a host font ("C"
// sections). Rotate holds the direction code sent with the graphic.
class DrawnEan13 : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    std::int32_t codeType = 0;           // 0 = EAN-13; any other value prints nothing
    std::int32_t widthDots = 0;          // over the 95 modules
    std::int32_t heightDots = 0;         // of the data bars
    std::int32_t guardBarExtension = 0;  // dots the guard bars reach below the data bars
    bool readable = true;
    char valueType = 'C';
    std::int32_t fontHeightDots = 0;  // cell height, only together with fontWidthDots
    std::int32_t fontWidthDots = 0;   // average character width
    std::int32_t fontBold = 0;        // the weight itself: 400 normal, 700 bold
    std::int32_t fontItalic = 0;
    std::int32_t fontUnderline = 0;
    std::int32_t fontStrikeOut = 0;
    std::int32_t fontTopDots = 0;   // between the data bars and the digits
    std::int32_t fontLeftDots = 0;  // how far the six-digit groups move right
    std::int32_t fontSize = 0;      // points at the printer's resolution; 0 = 12 points
    std::string fontName;           // at most 255 bytes
    ValueTemplate text;
};

}  // namespace quern
