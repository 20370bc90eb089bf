#pragma once

#include <cstdint>

#include "objects/label_object.h"

namespace quern {

// Text in the printer's scalable font ("V" sections). Rotate holds the direction code.
class ScalableFontText : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;
    bool Compile(LabelProgram& program) const override;

    std::int32_t fontWidthMm = 50;   // whole millimetres
    std::int32_t fontHeightMm = 50;  // whole millimetres
    std::int32_t fontVariation = 0;
    char spacing = 'A';  // spacing mode letter
    char valueType = 'C';
    std::int32_t pitchDots = 1;
    ValueTemplate text;

  private:
    PreparedCommands head_;  // everything before the value
};

}  // namespace quern
