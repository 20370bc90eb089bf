/*
 * Prints text in the printer's outline font: the section's settings are read once, then each call
 * appends direction, position, pitch, font settings and the composed text, in that order.
 */
#include "layout/objects/scalable_font_text.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "layout/job_context.h"

namespace quern {

void ScalableFontText::Load(const SectionReader& s) {
    LoadPosition(s);
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    spacing = s.Letter("Spacing", 'A');
    fontWidthMm = s.Integer("FontWidth", 50);
    fontHeightMm = s.Integer("FontHeight", 50);
    fontVariation = s.Integer("FontVariation", 0);
    pitchDots = s.Integer("Pitch", 1);
    valueType = s.ValueType();
    text = s.Template("TEXT");
}

void ScalableFontText::AppendCommands(const JobContext& job, std::string_view record,
                                      std::string& out) const {
    const DotPosition at = job.PositionOf(*this);
    const std::int32_t width = job.Dots(fontWidthMm);
    const std::int32_t height = job.Dots(fontHeightMm);
    // Composed before the first append, so if this throws, out has gained nothing from this
    // object.
    const std::string value = job.ComposeCommandText(text, valueType, record);
    // Sent also when the value is empty: the printer then gets the font and no data.
    AppendDirection(out, rotation.code);
    AppendPosition(out, at.h, at.v);
    AppendPitch(out, pitchDots);
    // With size 50 by 50 at 12 dots per millimetre, spacing A and variation 0, the settings read
    // A,600,600,0 and a carriage return closes them before the text command.
    AppendCommand(out, code::kOutlineFontSettings);
    out += spacing;
    out += ',';
    out += IntText(width);
    out += ',';
    out += IntText(height);
    out += ',';
    out += IntText(fontVariation);
    out += '\r';
    AppendCommand(out, code::kOutlineFontText);
    out += value;
}

}  // namespace quern
