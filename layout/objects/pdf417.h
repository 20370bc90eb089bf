#pragma once

#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// A PDF417 symbol the printer builds. The numeric parameters are kept as the command sends them
// ("%0.2d"); Rotate holds the printer's rotation code as written.
class TKiroPDF417 : public TKiroObject {
  public:
    TKiroPDF417() : TKiroObject(ObjectKind::PDF417) {}

    char ValueType = 'C';
    char Security = '1';
    std::string Dimension;
    std::string Pitch;
    std::string CodeWords;
    std::string Rows;
    ValueTemplate Template;
    bool DataFromFile = false;  // the value names a data file
};

}  // namespace quern
