#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroVarBarCode : public TKiroObject {
  public:
    TKiroVarBarCode() : TKiroObject(ObjectKind::VarBarCode) {}
};

}  // namespace quern
