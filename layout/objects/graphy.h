#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroGraphy : public TKiroObject {
  public:
    TKiroGraphy() : TKiroObject(ObjectKind::Graphy) {}
};

}  // namespace quern
