#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroUHF : public TKiroObject {
  public:
    TKiroUHF() : TKiroObject(ObjectKind::UHF) {}
};

}  // namespace quern
