#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroRasierFont : public TKiroObject {
  public:
    TKiroRasierFont() : TKiroObject(ObjectKind::RasierFont) {}
};

}  // namespace quern
