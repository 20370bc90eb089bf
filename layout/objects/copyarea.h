#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroCopyArea : public TKiroObject {
  public:
    TKiroCopyArea() : TKiroObject(ObjectKind::CopyArea) {}
};

}  // namespace quern
