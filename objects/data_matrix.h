#pragma once

#include <string>

#include "objects/label_object.h"

namespace quern {

// A Data Matrix symbol the printer builds ("M" sections). Its parameters are sent exactly as
// written in the layout; Rotate holds the direction code.
class DataMatrix : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    std::string formatId;
    std::string errorCorrectionLevel;
    std::string cellWidth;
    std::string cellPitch;
    std::string numberOfCells;
    std::string numberOfCellLines;
    std::string mirrorImage;
    std::string guideCellThickness;
    char valueType = 'C';
    bool dataFromFile = false;  // the value names a data file
    ValueTemplate text;
};

}  // namespace quern
