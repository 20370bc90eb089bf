#pragma once

#include <cstdint>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// Text in the printer's raster font. Rotate holds the printer's direction code as written.
class TKiroRasierFont : public TKiroObject {
  public:
    TKiroRasierFont() : TKiroObject(ObjectKind::RasierFont) {}

    char FontStyle = 'A';  // style letter
    char ValueType = 'C';
    std::int32_t FontBold = 0;
    double FontWidth = 16.0;   // printer font units, not millimetres
    double FontHeight = 16.0;  // printer font units, not millimetres
    ValueTemplate Template;
};

}  // namespace quern
