// Printer model settings sections ("NR20" ... "KSeries") and the job header.
#pragma once

#include <string>

#include "layout/kirolibs.h"

namespace quern {

class TKiroNRSeting : public TKiroObject {
  public:
    TKiroNRSeting() : TKiroObject(ObjectKind::NRSettings) {}
};

class TKiroNSSeting : public TKiroObject {
  public:
    TKiroNSSeting() : TKiroObject(ObjectKind::NSSettings) {}
};

class TKiroNUSeting : public TKiroObject {
  public:
    TKiroNUSeting() : TKiroObject(ObjectKind::NUSettings) {}
};

class TKiroNWSeting : public TKiroObject {
  public:
    TKiroNWSeting() : TKiroObject(ObjectKind::NWSettings) {}
};

}  // namespace quern
