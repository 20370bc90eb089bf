#pragma once

#include <cstdint>
#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// An EAN-13 symbol drawn on the host, bar by bar, with its digits in a host font.
class TCBarCode : public TKiroObject {
  public:
    TCBarCode() : TKiroObject(ObjectKind::CBarCode) {}

    std::int32_t CodeType = 0;  // 0 = EAN-13; any other value prints nothing
    std::int32_t Width = 0;     // dots over the 95 modules
    std::int32_t Height = 0;    // dots of the data bars
    std::int32_t Desceder = 0;  // dots the guard bars reach below the data bars
    bool Readable = true;
    char ValueType = 'C';
    std::int32_t FONTHEIGHT = 0;  // cell height in dots, only together with FONTWIDTH
    std::int32_t FONTWIDTH = 0;   // average character width in dots
    std::int32_t FONTBOLD = 0;    // the weight itself: 400 normal, 700 bold
    std::int32_t FONTITALIC = 0;
    std::int32_t FONTUNDERLINE = 0;
    std::int32_t FONTSTRIKEOUT = 0;
    std::int32_t FontTop = 0;   // dots between the data bars and the digits
    std::int32_t FontLeft = 0;  // dots the six-digit groups move right
    std::int32_t FontSize = 0;  // points at the printer's resolution; 0 = 12 points
    std::string FONTNAME;       // at most 255 bytes
    ValueTemplate Text;

    mutable int PicturesWritten = 0;  // images written for a look (debug PNG folder)
};

}  // namespace quern
