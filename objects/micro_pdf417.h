#pragma once

#include <string>

#include "objects/label_object.h"

namespace quern {

// A MicroPDF417 symbol the printer builds ("p" sections). Its parameters are sent as written;
// Rotate holds the direction code.
class MicroPdf417 : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    char valueType = 'C';
    std::string minWidth;
    std::string minHeight;
    std::string lineCount;
    std::string symbolCount;
    bool dataFromFile = false;  // the value names a data file
    ValueTemplate text;
};

}  // namespace quern
