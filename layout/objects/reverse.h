#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroReverse : public TKiroObject {
  public:
    TKiroReverse() : TKiroObject(ObjectKind::Reverse) {}
};

}  // namespace quern
