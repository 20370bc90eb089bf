/*
 * Prints text in the printer's scalable font. Prepare puts position, pitch and font settings into
 * a head that stays the same from label to label, and AppendCommands follows it with the value
 * composed from the record. Compile gives a label program the same head and a fixed-field value. A
 * blank value does not hold the head back on either way.
 */
#include "objects/scalable_font_text.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_program.h"

namespace quern {

void ScalableFontText::Load(const SectionReader& s) {
    LoadPosition(s);
    // The key holds the direction code itself, not degrees.
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    spacing = s.Letter("Spacing", 'A');
    // Read as integers, so the size also falls under the reader's cap for object sections.
    fontWidthMm = s.Integer("FontWidth", 50);
    fontHeightMm = s.Integer("FontHeight", 50);
    fontVariation = s.Integer("FontVariation", 0);
    pitchDots = s.Integer("Pitch", 1);
    valueType = s.ValueType();
    text = s.Template("TEXT");
}

void ScalableFontText::Prepare(const JobContext& job) {
    head_.Prepare([&](std::string& out) {
        const DotPosition at = job.CommandPositionOf(*this);
        const std::int32_t width = job.Dots(fontWidthMm);
        const std::int32_t height = job.Dots(fontHeightMm);
        AppendDirection(out, rotation.code);
        AppendPosition(out, at.h, at.v);
        AppendPitch(out, pitchDots);
        AppendCommand(out, code::kOutlineFontSettings);
        // The settings are one comma-separated list closed by a carriage return: 50 mm by 50 mm at
        // 8 dots per mm with the other defaults gives "A,400,400,0". The text command must come
        // last, as the value follows it directly.
        out += spacing;
        out += ',';
        AppendInt(out, width);
        out += ',';
        AppendInt(out, height);
        out += ',';
        AppendInt(out, fontVariation);
        out += '\r';
        AppendCommand(out, code::kOutlineFontText);
    });
}

void ScalableFontText::AppendCommands(const JobContext& job, std::string_view record,
                                      std::string& out) const {
    // Sent also when the value is empty: the printer then gets the font and no data.
    out += head_.Text();
    job.AppendCommandText(out, text, valueType, record);
}

bool ScalableFontText::Compile(LabelProgram& program) const {
    FixedFieldTrim trim = FixedFieldTrim::kNone;
    // A value that is no fixed field is refused here, before its columns are dereferenced.
    if (!head_.Ready() || !FixedFieldViewTrim(text, valueType, trim))
        return false;
    // The head goes also with a blank value.
    return program.AddText(head_.Text(), *text.columns, trim, false);
}

}  // namespace quern
