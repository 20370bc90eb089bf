#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroEUCode : public TKiroObject {
  public:
    TKiroEUCode() : TKiroObject(ObjectKind::EUCode) {}
};

}  // namespace quern
