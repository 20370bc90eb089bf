#include "layout/objects/line_or_box.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "layout/job_context.h"

namespace quern {

void LineOrBox::Load(const SectionReader& s) {
    LoadPosition(s);
    hThickness = s.Integer("HThickness", 0);
    hLengthMm = s.Float("HLength", 0.0);
    vThickness = s.Integer("VThickness", 0);
    vLengthMm = s.Float("VLength", 0.0);
}

void LineOrBox::AppendCommands(const JobContext& job, std::string_view,
                               std::string& out) const {
    const DotPosition at = job.PositionOf(*this);
    const std::int32_t across = job.Dots(hLengthMm);
    const std::int32_t down = job.Dots(vLengthMm);
    // A negative length has no line to draw; the printer would misread the minus sign.
    if (across < 0 || down < 0)
        return;
    AppendDirection(out, 0);
    AppendPosition(out, at.h + 1, at.v + 2);
    AppendCommand(out, code::kLineOrBox);
    if (across > 0 && down > 0) {
        // A box: vertical thickness first.
        AppendPadded(out, vThickness, 2);
        AppendPadded(out, hThickness, 2);
        out += 'V';
        AppendPadded(out, down, 4);
        out += 'H';
        AppendPadded(out, across, 4);
    } else if (down == 0) {
        // A horizontal line; also what both lengths 0 give.
        AppendPadded(out, hThickness, 2);
        out += 'H';
        AppendPadded(out, across, 4);
    } else {
        AppendPadded(out, vThickness, 2);
        out += 'V';
        AppendPadded(out, down, 4);
    }
}

}  // namespace quern
