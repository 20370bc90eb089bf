/*
 * Composes the value for a record and sends it behind the printer's barcode command, with the
 * section's parameters passed through as text. Nothing is prepared or kept between labels, so each
 * one is built again from its record.
 */
#include "objects/data_bar_code.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"

namespace quern {

void DataBarCode::Load(const SectionReader& s) {
    LoadPosition(s);  // no rotation: the command always says 0
    typeCode = s.Text("Barcode", "01");
    narrowBarWidth = s.Text("NarrowBarWidth", "06");
    segmentWidth = s.Text("SegmentWidth", "06");
    text = s.Template("TEXT");
    valueType = s.ValueType();
}

void DataBarCode::AppendCommands(const JobContext& job, std::string_view record,
                                 std::string& out) const {
    const DotPosition at = job.CommandPositionOf(*this);
    const std::string value = job.ComposeCommandText(text, valueType, record);
    // A blank value prints nothing, and leaving before the first append keeps a half-built command
    // out of the output. Trimming serves this test only.
    if (Trim(value).empty())
        return;
    AppendDirection(out, rotation.code);
    AppendPosition(out, at.h, at.v);
    AppendCommand(out, code::kDataBar);
    out += typeCode;
    out += narrowBarWidth;
    out += segmentWidth;
    out += value;
}

}  // namespace quern
