#pragma once

#include "objects/label_object.h"

namespace quern {

// A rectangle at the object's position whose print is inverted ("R" sections). Takes nothing
// from the record.
class ReverseArea : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;
    bool Compile(LabelProgram& program) const override;

    double widthMm = 0.0;
    double heightMm = 0.0;

  private:
    PreparedCommands commands_;  // the same on every label
};

}  // namespace quern
