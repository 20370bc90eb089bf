#pragma once

#include <string>

#include "objects/label_object.h"

namespace quern {

// Barcodes sent with the printer's "EU" command ("EU" sections): a two-digit symbology code, a
// narrow bar width and a segment width, sent as written in the layout. Always upright.
class DataBarCode : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    std::string typeCode = "01";
    char valueType = 'C';
    std::string narrowBarWidth = "06";
    std::string segmentWidth = "06";
    ValueTemplate text;
};

}  // namespace quern
