#pragma once

#include <cstdint>

#include "objects/label_object.h"

namespace quern {

// Linear barcodes whose four element widths are given one by one ("E" sections). Rotate holds
// the direction code.
class VariableRatioBarcode : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    char barcodeType = '1';
    char valueType = 'C';
    std::int32_t narrowSpaceDots = 1;
    std::int32_t wideSpaceDots = 2;
    std::int32_t narrowBarDots = 1;
    std::int32_t wideBarDots = 2;
    std::int32_t space = 2;  // the "Space" key, sent with the barcode command
    double heightMm = 10.0;
    ValueTemplate text;
};

}  // namespace quern
