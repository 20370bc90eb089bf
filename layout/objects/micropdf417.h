#pragma once

#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// A MicroPDF417 symbol the printer builds. Its parameters are sent exactly as written in the
// layout; Rotate holds the printer's rotation code as written.
class TKiroMicroPDF417 : public TKiroObject {
  public:
    TKiroMicroPDF417() : TKiroObject(ObjectKind::MicroPDF417) {}

    char ValueType = 'C';
    std::string MinWidth;
    std::string MinHeight;
    std::string LineCount;
    std::string SymbolCount;
    ValueTemplate Template;
    bool DataFromFile = false;  // the value names a data file
};

}  // namespace quern
