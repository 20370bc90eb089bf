#pragma once

#include <cstdint>
#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// Text in one of the printer's resident bitmap fonts. Rotate holds the direction code.
class TKiroIntFont : public TKiroObject {
  public:
    TKiroIntFont() : TKiroObject(ObjectKind::IntFont) {}

    char ValueType = 'C';
    std::int32_t HExpansion = 1;  // horizontal magnification
    std::int32_t VExpansion = 1;  // vertical magnification
    std::int32_t Pitch = 0;       // character spacing
    std::string Font = "M";       // font command code sent after ESC
    ValueTemplate Template;
};

}  // namespace quern
