/*
 * Builds the commands of a line or box once per job setup and reuses them on the labels. Load
 * reads the sizes, Prepare turns them into command text in commands_, and that text then either
 * goes to the output through AppendCommands or into the label program as a constant. Neither path
 * looks at the record, so a change to a size after Prepare has no effect until it runs again.
 */
#include "objects/line_or_box.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_program.h"

namespace quern {

void LineOrBox::Load(const SectionReader& s) {
    LoadPosition(s);
    hThickness = s.Integer("HThickness", 0);
    hLengthMm = s.Float("HLength", 0.0);
    vThickness = s.Integer("VThickness", 0);
    vLengthMm = s.Float("VLength", 0.0);
}

void LineOrBox::Prepare(const JobContext& job) {
    commands_.Prepare([&](std::string& out) {
        const DotPosition at = job.CommandPositionOf(*this);
        const std::int32_t across = job.Dots(hLengthMm);
        // The shape is chosen from rounded dots, not millimetres: at 12 dots/mm, 10 by 5 mm gives
        // 120 and 60, a box, but 10 by 0.04 mm gives 120 and 0, a horizontal line.
        const std::int32_t down = job.Dots(vLengthMm);
        // A negative length has no line to draw; the printer would misread the minus sign.
        if (across < 0 || down < 0)
            return;
        AppendDirection(out, 0);
        AppendPosition(out, at.h, at.v);
        AppendCommand(out, code::kLineOrBox);
        if (across > 0 && down > 0) {
            // A box: vertical thickness first.
            AppendFixedWidth(out, vThickness, 2, "FW vv");
            AppendFixedWidth(out, hThickness, 2, "FW hh");
            out += 'V';
            AppendFixedWidth(out, down, 4, "FW V");
            out += 'H';
            AppendFixedWidth(out, across, 4, "FW H");
        } else if (down == 0) {
            // A horizontal line; also what both lengths 0 give.
            AppendFixedWidth(out, hThickness, 2, "FW hh");
            out += 'H';
            AppendFixedWidth(out, across, 4, "FW H");
        } else {
            AppendFixedWidth(out, vThickness, 2, "FW vv");
            out += 'V';
            AppendFixedWidth(out, down, 4, "FW V");
        }
    });
}

void LineOrBox::AppendCommands(const JobContext&, std::string_view, std::string& out) const {
    out += commands_.Text();
}

bool LineOrBox::Compile(LabelProgram& program) const {
    // False leaves the program without this object's constant.
    if (!commands_.Ready())
        return false;
    program.AddConstant(commands_.Text());
    return true;
}

}  // namespace quern
