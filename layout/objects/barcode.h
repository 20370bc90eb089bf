#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroBarcode : public TKiroObject {
  public:
    TKiroBarcode() : TKiroObject(ObjectKind::Barcode) {}
};

}  // namespace quern
