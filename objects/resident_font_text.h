#pragma once

#include <cstdint>
#include <string>

#include "objects/label_object.h"

namespace quern {

// Text in one of the printer's resident bitmap fonts ("I" sections). Rotate is in degrees.
class ResidentFontText : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;
    bool Compile(LabelProgram& program) const override;

    char valueType = 'C';
    std::int32_t hExpansion = 1;  // horizontal magnification
    std::int32_t vExpansion = 1;  // vertical magnification
    std::int32_t pitchDots = 0;   // character spacing
    std::string font = "M";       // font command code sent after ESC
    ValueTemplate text;

  private:
    PreparedCommands head_;  // everything before the value
};

}  // namespace quern
