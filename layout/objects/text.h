#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroText : public TKiroObject {
  public:
    TKiroText() : TKiroObject(ObjectKind::Text) {}
};

}  // namespace quern
