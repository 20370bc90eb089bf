#pragma once

#include "objects/label_object.h"

namespace quern {

// Copies the rectangle Left, Top, Width, Height of the label image to the object's position
// ("O" sections). Takes nothing from the record.
class CopyArea : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;
    bool Compile(LabelProgram& program) const override;

    double leftMm = 0.0;
    double topMm = 0.0;
    double widthMm = 0.0;
    double heightMm = 0.0;

  private:
    PreparedCommands commands_;  // the same on every label
};

}  // namespace quern
