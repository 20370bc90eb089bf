#pragma once

#include <cstdint>
#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// A QR Code the printer builds. Rotate holds the printer's rotation code as written.
class TKiroQRCode : public TKiroObject {
  public:
    TKiroQRCode() : TKiroObject(ObjectKind::QRCode) {}

    char DataType = 'C';
    char ValueType = 'C';
    std::string ErrorLevel;  // sent unchanged
    std::int32_t CellSize = 2;
    std::int32_t ConnectMode = 1;
    bool DataFromFile = false;  // the value names a data file
    ValueTemplate Template;
};

}  // namespace quern
