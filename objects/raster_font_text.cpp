/*
 * Writes a text in the printer's raster font for each record: direction, position, then one
 * command with style, boldness, size and the text. Position, size and text are all worked out
 * before the first append, so a failure in any of them leaves no half-written command in the
 * output.
 */
#include "objects/raster_font_text.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"

namespace quern {

void RasterFontText::Load(const SectionReader& s) {
    LoadPosition(s);
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    fontStyle = s.Letter("FontStyle", 'A');
    fontBold = s.Integer("FontBold", 0);
    fontWidth = s.Float("FontWidth", 16.0);
    fontHeight = s.Float("FontHeight", 16.0);
    valueType = s.ValueType();
    text = s.Template("TEXT");
}

void RasterFontText::AppendCommands(const JobContext& job, std::string_view record,
                                    std::string& out) const {
    const DotPosition at = job.CommandPositionOf(*this);
    // Font units are sent as written, only rounded to whole numbers.
    const std::int32_t width = RoundHalfAway(fontWidth);
    // Halves round away from zero: 16.5 is sent as 17. The size skips job.Dots, so the layout's
    // resolution does not change it.
    const std::int32_t height = RoundHalfAway(fontHeight);
    const std::string value = job.ComposeCommandText(text, valueType, record);
    // Sent also when the value is empty.
    AppendDirection(out, rotation.code);
    AppendPosition(out, at.h, at.v);
    AppendCommand(out, code::kRasterFontText);
    out += fontStyle;
    AppendFixedWidth(out, fontBold, 2, "RD bb");
    out += ',';
    AppendFixedWidth(out, width, 3, "RD www");
    out += ',';
    AppendFixedWidth(out, height, 3, "RD hhh");
    out += ',';
    // The text comes last and carries no length field.
    out += value;
}

}  // namespace quern
