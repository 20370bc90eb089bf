// Barcodes sent with the printer's "EU" command: a two-digit symbology code, a narrow bar
// width and a segment width, sent as written in the layout.
#pragma once

#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroEUCode : public TKiroObject {
  public:
    TKiroEUCode() : TKiroObject(ObjectKind::EUCode) {}

    std::string TypeCode = "01";
    char ValueType = 'C';
    std::string NarrowBarWidth = "06";
    std::string SegmentWidth = "06";
    ValueTemplate Value;
};

}  // namespace quern
