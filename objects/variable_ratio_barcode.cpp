/*
 * Writes a linear barcode with separate widths for narrow and wide spaces and bars. Nothing is
 * prepared ahead: AppendCommands works out position, height and value for each record, then sends
 * the width settings and after them the barcode command with its data. A blank value does not stop
 * the commands.
 */
#include "objects/variable_ratio_barcode.h"

#include "commands/symbologies.h"
#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/printer_barcode.h"

namespace quern {

void VariableRatioBarcode::Load(const SectionReader& s) {
    LoadPosition(s);
    barcodeType = s.Letter("BARCODE", TypeCharacterOf(Symbology::kCode39));
    space = s.Integer("Space", 2);
    heightMm = s.Float("HEIGHT", 10);
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    text = s.Template("TEXT");
    valueType = s.ValueType();
    narrowSpaceDots = s.Integer("NarrowSpace", 1);
    wideSpaceDots = s.Integer("WideSpace", 2);
    narrowBarDots = s.Integer("NarrowBar", 1);
    wideBarDots = s.Integer("WideBar", 2);
}

void VariableRatioBarcode::AppendCommands(const JobContext& job, std::string_view record,
                                          std::string& out) const {
    const DotPosition at = job.CommandPositionOf(*this);
    const std::int32_t height = job.Dots(heightMm);
    // Composed before the first append, so a composition that throws leaves out as it was.
    std::string value = job.ComposeCommandText(text, valueType, record);
    // Code 39 data needs its start and stop characters; for other types the value goes as
    // composed.
    if (barcodeType == TypeCharacterOf(Symbology::kCode39))
        value = WithCode39StartStop(value);
    AppendDirection(out, rotation.code);
    AppendPosition(out, at.h, at.v);
    AppendCommand(out, code::kVariableRatioSettings);
    out += barcodeType;
    // The order is fixed: narrow space, wide space, narrow bar, wide bar, or 1, 2, 1, 2 with the
    // defaults.
    AppendFixedWidth(out, narrowSpaceDots, 2, "BT");
    AppendFixedWidth(out, wideSpaceDots, 2, "BT");
    AppendFixedWidth(out, narrowBarDots, 2, "BT");
    AppendFixedWidth(out, wideBarDots, 2, "BT");
    out += "\r\n";
    AppendCommand(out, code::kVariableRatioBarcode);
    AppendFixedWidth(out, space, 2, "BW nn");
    // The height is in dots: 10 mm at 8 dots per mm is 80.
    AppendFixedWidth(out, height, 3, "BW hhh");
    out += value;
}

}  // namespace quern
