#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroLineBox : public TKiroObject {
  public:
    TKiroLineBox() : TKiroObject(ObjectKind::LineBox) {}
};

}  // namespace quern
