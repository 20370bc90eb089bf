/*
 * Inverts a rectangle with commands that do not depend on the record. Load takes the size in
 * millimetres, Prepare turns it into dots and builds the whole command text, and AppendCommands
 * and Compile both pass on that same text.
 */
#include "objects/reverse_area.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_program.h"

namespace quern {

void ReverseArea::Load(const SectionReader& s) {
    LoadPosition(s);
    widthMm = s.Float("Width", 0.0);
    heightMm = s.Float("Height", 0.0);
}

void ReverseArea::Prepare(const JobContext& job) {
    commands_.Prepare([&](std::string& out) {
        const DotPosition at = job.CommandPositionOf(*this);
        const std::int32_t width = job.Dots(widthMm);
        const std::int32_t height = job.Dots(heightMm);
        // No Rotate key is read, so the direction is sent as a fixed 0.
        AppendDirection(out, 0);
        AppendPosition(out, at.h, at.v);
        AppendCommand(out, code::kReverseArea);
        // Width goes before height, each in a four-digit field: 15 mm at 8 dots per mm is a width
        // of 120.
        AppendFixedWidth(out, width, 4, "( wwww");
        out += ',';
        AppendFixedWidth(out, height, 4, "( hhhh");
    });
}

void ReverseArea::AppendCommands(const JobContext&, std::string_view, std::string& out) const {
    out += commands_.Text();
}

bool ReverseArea::Compile(LabelProgram& program) const {
    // Without prepared text there is nothing constant to add, so the program is left untouched.
    if (!commands_.Ready())
        return false;
    program.AddConstant(commands_.Text());
    return true;
}

}  // namespace quern
