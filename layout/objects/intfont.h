#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroIntFont : public TKiroObject {
  public:
    TKiroIntFont() : TKiroObject(ObjectKind::IntFont) {}
};

}  // namespace quern
