#pragma once

#include <cstdint>

#include "objects/label_object.h"

namespace quern {

// One horizontal line, one vertical line or one box ("L" sections). Takes nothing from the
// record.
class LineOrBox : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;
    bool Compile(LabelProgram& program) const override;

    std::int32_t hThickness = 0;  // sent as written
    double hLengthMm = 0.0;
    std::int32_t vThickness = 0;  // sent as written
    double vLengthMm = 0.0;

  private:
    PreparedCommands commands_;  // the same on every label
};

}  // namespace quern
