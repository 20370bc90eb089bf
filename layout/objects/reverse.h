#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// A rectangle at the object's position whose print is inverted. Takes nothing from the record.
class TKiroReverse : public TKiroObject {
  public:
    TKiroReverse() : TKiroObject(ObjectKind::Reverse) {}

    double Width = 0.0;   // millimetres
    double Height = 0.0;  // millimetres
};

}  // namespace quern
