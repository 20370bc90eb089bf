#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroQRCode : public TKiroObject {
  public:
    TKiroQRCode() : TKiroObject(ObjectKind::QRCode) {}
};

}  // namespace quern
