#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroMicroPDF417 : public TKiroObject {
  public:
    TKiroMicroPDF417() : TKiroObject(ObjectKind::MicroPDF417) {}
};

}  // namespace quern
