#pragma once

#include <cstdint>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// Text in the printer's scalable font. Rotate holds the printer's direction code as written.
class TKiroVectorFont : public TKiroObject {
  public:
    TKiroVectorFont() : TKiroObject(ObjectKind::VectorFont) {}

    std::int32_t FontWidth = 50;   // whole millimetres
    std::int32_t FontHeight = 50;  // whole millimetres
    std::int32_t FontVariation = 0;
    char Spacing = 'A';  // spacing mode letter
    char ValueType = 'C';
    std::int32_t Pitch = 1;
    ValueTemplate Template;
};

}  // namespace quern
