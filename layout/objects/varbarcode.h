// Linear barcodes whose four element widths are given one by one.
#pragma once

#include <cstdint>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroVarBarCode : public TKiroObject {
  public:
    TKiroVarBarCode() : TKiroObject(ObjectKind::VarBarCode) {}

    char BarcodeType = '1';
    char ValueType = 'C';
    std::int32_t NarrowSpace = 1;  // dots
    std::int32_t WideSpace = 2;
    std::int32_t NarrowBar = 1;
    std::int32_t WideBar = 2;
    std::int32_t SpaceValue = 2;  // the "Space" key, sent with the barcode command
    double Height = 10.0;         // millimetres
    ValueTemplate Value;
};

}  // namespace quern
