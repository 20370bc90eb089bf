#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// Copies the rectangle Left, Top, Width, Height of the label image to the object's position.
// Takes nothing from the record.
class TKiroCopyArea : public TKiroObject {
  public:
    TKiroCopyArea() : TKiroObject(ObjectKind::CopyArea) {}

    double Left = 0.0;    // millimetres
    double Top = 0.0;     // millimetres
    double Width = 0.0;   // millimetres
    double Height = 0.0;  // millimetres
};

}  // namespace quern
