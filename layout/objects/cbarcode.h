#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TCBarCode : public TKiroObject {
  public:
    TCBarCode() : TKiroObject(ObjectKind::CBarCode) {}
};

}  // namespace quern
