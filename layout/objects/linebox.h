#pragma once

#include <cstdint>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// One horizontal line, one vertical line or one box. Takes nothing from the record.
class TKiroLineBox : public TKiroObject {
  public:
    TKiroLineBox() : TKiroObject(ObjectKind::LineBox) {}

    std::int32_t HThickness = 0;  // sent as written
    double HLength = 0.0;         // millimetres
    std::int32_t VThickness = 0;  // sent as written
    double VLength = 0.0;         // millimetres
};

}  // namespace quern
