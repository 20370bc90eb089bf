#pragma once

#include <string>

#include "objects/label_object.h"

namespace quern {

// A PDF417 symbol the printer builds ("P" sections). The numeric parameters are kept as the
// command sends them (at least two digits); Rotate holds the direction code.
class Pdf417 : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    char valueType = 'C';
    char security = '1';
    std::string dimension;
    std::string pitch;
    std::string codeWords;
    std::string rows;
    ValueTemplate text;
    bool dataFromFile = false;  // the value names a data file
};

}  // namespace quern
