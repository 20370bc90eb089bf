/*
 * Prints text in a resident printer font from a fixed head and a value that changes with the
 * record. Prepare builds the head from the keys that Load read, AppendCommands adds the composed
 * value to it, and Compile hands both to a label program when the value is a fixed field of the
 * record. Both ways leave the whole object off when the value is blank.
 */
#include "objects/resident_font_text.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_program.h"

namespace quern {

void ResidentFontText::Load(const SectionReader& s) {
    LoadPosition(s);
    hExpansion = s.Integer("HExpansion", 1);
    vExpansion = s.Integer("VExpansion", 1);
    pitchDots = s.Integer("Pitch", 0);
    rotation = Rotation::FromDegrees(s.Integer("Rotate", 0));
    font = s.Text("Font", "M");
    valueType = s.ValueType();
    text = s.Template("Text");
}

void ResidentFontText::Prepare(const JobContext& job) {
    head_.Prepare([&](std::string& out) {
        const DotPosition at = job.CommandPositionOf(*this);
        AppendDirection(out, rotation.code);
        AppendCommand(out, code::kMagnification);
        AppendFixedWidth(out, hExpansion, 2, "L hh");
        AppendFixedWidth(out, vExpansion, 2, "L vv");
        AppendPosition(out, at.h, at.v);
        AppendPitch(out, pitchDots);
        AppendCommand(out, font);
    });
}

void ResidentFontText::AppendCommands(const JobContext& job, std::string_view record,
                                      std::string& out) const {
    const std::string& head = head_.Text();
    // Marks the end of what earlier objects wrote, so that a blank value takes the head away with
    // it and nothing more. With 100 bytes in out and a head of 30, the value is looked for from
    // byte 130 and a blank one shrinks out back to 100.
    const std::size_t mark = out.size();
    out += head;
    job.AppendCommandText(out, text, valueType, record);
    // Nothing to print: the object is left off this label.
    if (Trim(std::string_view(out).substr(mark + head.size())).empty())
        out.resize(mark);
}

bool ResidentFontText::Compile(LabelProgram& program) const {
    FixedFieldTrim trim = FixedFieldTrim::kNone;
    // The columns are dereferenced below only after FixedFieldViewTrim has accepted the template,
    // which also sets trim.
    if (!head_.Ready() || !FixedFieldViewTrim(text, valueType, trim))
        return false;
    // A blank value leaves the head off too.
    return program.AddText(head_.Text(), *text.columns, trim, true);
}

}  // namespace quern
