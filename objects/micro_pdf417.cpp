/*
 * Writes a MicroPDF417 symbol for each record: position, symbol command with its four parameters,
 * then a separate data command. The parameters stay text from Load on, so they reach the printer
 * without a range check here. The value is either the data itself or the name of a data file, and
 * SymbolData settles which.
 */
#include "objects/micro_pdf417.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/symbol_data.h"

namespace quern {

void MicroPdf417::Load(const SectionReader& s) {
    LoadPosition(s);
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    text = s.Template("TEXT");
    minWidth = s.Text("MinWidth", "02");
    minHeight = s.Text("MinHeight", "04");
    lineCount = s.Text("QtyLine", "1");
    symbolCount = s.Text("Qtysymbol", "14");
    dataFromFile = s.Bool("FileName", false);
    valueType = s.ValueType();
}

void MicroPdf417::AppendCommands(const JobContext& job, std::string_view record,
                                 std::string& out) const {
    const std::string value = job.ComposeValue(text, valueType, record);
    const DotPosition at = job.CommandPositionOf(*this);
    // Fetched before the first append, so an exception here leaves the output untouched. Without
    // data the symbol command still goes out, only the data command is dropped.
    const std::optional<std::string> data = SymbolData(job, dataFromFile, value);
    AppendSymbolPosition(out, rotation, at);
    AppendCommand(out, code::kMicroPdf417);
    out += minWidth;
    out += ',';
    out += minHeight;
    out += ',';
    out += lineCount;
    out += ',';
    out += symbolCount;
    if (data) {
        AppendCommand(out, code::kTwoDimensionalData);
        // Inline data carries its count; a data file's bytes follow directly.
        if (!dataFromFile) {
            // The count is in bytes, not characters.
            AppendFixedWidth(out, static_cast<std::int64_t>(data->size()), 4, "DN nnnn");
            out += ',';
        }
        out += *data;
    }
}

}  // namespace quern
