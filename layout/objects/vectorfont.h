#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroVectorFont : public TKiroObject {
  public:
    TKiroVectorFont() : TKiroObject(ObjectKind::VectorFont) {}
};

}  // namespace quern
