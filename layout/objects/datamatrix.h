#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroDataMatrix : public TKiroObject {
  public:
    TKiroDataMatrix() : TKiroObject(ObjectKind::DataMatrix) {}
};

}  // namespace quern
