#pragma once

#include <string>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// A Data Matrix symbol the printer builds. Its parameters are sent exactly as written in the
// layout; Rotate holds the printer's rotation code as written.
class TKiroDataMatrix : public TKiroObject {
  public:
    TKiroDataMatrix() : TKiroObject(ObjectKind::DataMatrix) {}

    std::string FormatID;
    std::string ErrorCorrectionLevel;
    std::string CellWidth;
    std::string CellPitch;
    std::string NumberOfCells;
    std::string NumberOfCellLines;
    std::string MirrorImage;
    std::string GuideCellThickness;
    char ValueType = 'C';
    bool DataFromFile = false;  // the value names a data file
    ValueTemplate Template;
};

}  // namespace quern
