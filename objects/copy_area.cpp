/*
 * Builds the copy command once, ahead of the labels, and repeats the same text on each of them.
 * Prepare turns the millimetre keys into dots and formats the whole command into commands_,
 * AppendCommands appends that text, and Compile hands it to a label program as a constant. Both
 * depend on Prepare having run for the job, and the record plays no part.
 */
#include "objects/copy_area.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_program.h"

namespace quern {

void CopyArea::Load(const SectionReader& s) {
    LoadPosition(s);
    leftMm = s.Float("Left", 0.0);
    topMm = s.Float("Top", 0.0);
    widthMm = s.Float("Width", 0.0);
    heightMm = s.Float("Height", 0.0);
}

void CopyArea::Prepare(const JobContext& job) {
    commands_.Prepare([&](std::string& out) {
        const DotPosition at = job.CommandPositionOf(*this);
        // The source rectangle is in the label's own dots: the horizontal offset does not move it.
        const std::int32_t left = job.Dots(leftMm), top = job.Dots(topMm);
        const std::int32_t width = job.Dots(widthMm), height = job.Dots(heightMm);
        AppendDirection(out, 0);
        AppendPosition(out, at.h, at.v);
        AppendCommand(out, code::kCopyArea);
        out += 'H';
        AppendFixedWidth(out, left, 4, "WD H");
        out += 'V';
        AppendFixedWidth(out, top, 4, "WD V");
        out += 'X';
        AppendFixedWidth(out, width, 4, "WD X");
        out += 'Y';
        AppendFixedWidth(out, height, 4, "WD Y");
    });
}

void CopyArea::AppendCommands(const JobContext&, std::string_view, std::string& out) const {
    out += commands_.Text();
}

bool CopyArea::Compile(LabelProgram& program) const {
    // Until the commands are ready there is no constant text to add, so the object reports that it
    // was not compiled and leaves the program untouched.
    if (!commands_.Ready())
        return false;
    program.AddConstant(commands_.Text());
    return true;
}

}  // namespace quern
