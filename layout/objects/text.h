#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"
#include "platform/bitmap.h"

namespace quern {

class TKiroGIN;

// Text in a host font, drawn on the host and sent as a graphic.
class TKiroText : public TKiroObject {
  public:
    TKiroText() : TKiroObject(ObjectKind::Text) {}

    std::string FONTNAME;
    std::int32_t FONTSIZE = 10;
    std::int32_t FONTHEIGHT = 0;  // cell height in dots, only together with FONTWIDTH
    std::int32_t FONTWIDTH = 0;   // average character width in dots
    std::int32_t FONTBOLD = 0;    // weight in hundreds
    std::int32_t FONTITALIC = 0;
    std::int32_t FONTUNDERLINE = 0;
    std::int32_t FONTSTRIKEOUT = 0;
    std::int32_t FONTPITCH = 0;  // extra dots after every character
    std::int32_t ALIGNMENT = 0;  // 0 left, 1 right, 2 centre
    bool WordWrap = false;
    bool BigFont = false;         // FONTSIZE in points at the printer's resolution
    std::int32_t BarcodeFix = 0;  // 1: the box is as wide as the fit value's barcode
    char ValueType = 'C';
    double RectWidth = 0.0;   // millimetres; above 0 the text is laid out in a box
    double RectHeight = 0.0;  // millimetres
    ValueTemplate Text;
    ValueTemplate FitText;  // parsed only when BarcodeFix is 1

    // The image drawn last and what it was drawn for: a text that is the same on every label
    // is drawn once a run.
    struct Drawn {
        bool valid = false;
        std::string value;
        std::string fit;
        MonoBitmap image;
    };
    mutable Drawn LastDrawn;
    mutable int PicturesWritten = 0;  // images written for a look (debug PNG folder)
};

// The object's image for a value and a fit value (empty unless BarcodeFix is 1), rotated.
MonoBitmap RenderTrueTypeText(const TKiroGIN& gin, const TKiroText& o, std::string_view value,
                              std::string_view fit);

}  // namespace quern
