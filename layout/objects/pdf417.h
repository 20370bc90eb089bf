#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroPDF417 : public TKiroObject {
  public:
    TKiroPDF417() : TKiroObject(ObjectKind::PDF417) {}
};

}  // namespace quern
