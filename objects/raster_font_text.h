#pragma once

#include <cstdint>

#include "objects/label_object.h"

namespace quern {

// Text in the printer's raster font ("A" sections). Rotate holds the direction code.
class RasterFontText : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    char fontStyle = 'A';  // style letter
    char valueType = 'C';
    std::int32_t fontBold = 0;
    double fontWidth = 16.0;   // printer font units, not millimetres
    double fontHeight = 16.0;  // printer font units, not millimetres
    ValueTemplate text;
};

}  // namespace quern
