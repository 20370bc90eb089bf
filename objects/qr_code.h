#pragma once

#include <cstdint>
#include <string>

#include "objects/label_object.h"

namespace quern {

// A QR Code the printer builds ("Q" sections). Rotate holds the direction code.
class QrCode : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    char dataType = 'C';
    char valueType = 'C';
    std::string errorLevel;  // sent unchanged
    std::int32_t cellSize = 2;
    std::int32_t connectMode = 1;
    bool dataFromFile = false;  // the value names a data file
    ValueTemplate text;
};

}  // namespace quern
