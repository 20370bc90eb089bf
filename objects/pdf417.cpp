/*
 * Writes a PDF417 symbol for each record as one command: fixed parameters, a byte count and the
 * data. Load already formats the numeric parameters, so AppendCommands only joins them, without
 * separators; their widths and order are what tells them apart.
 */
#include "objects/pdf417.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/symbol_data.h"

namespace quern {

void Pdf417::Load(const SectionReader& s) {
    LoadPosition(s);
    // Padded to at least two digits: the default 3 becomes "03".
    dimension = PadDecimal(s.Integer("Dimension", 3), 2);
    pitch = PadDecimal(s.Integer("Pich", 4), 2);
    security = s.Letter("Security", '1');
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    codeWords = PadDecimal(s.Integer("CodeWords", 1), 2);
    rows = PadDecimal(s.Integer("Rows", 0), 2);
    text = s.Template("TEXT");
    dataFromFile = s.Bool("FileName", false);
    valueType = s.ValueType();
}

void Pdf417::AppendCommands(const JobContext& job, std::string_view record,
                            std::string& out) const {
    const std::string value = job.ComposeValue(text, valueType, record);
    // Tested before SymbolData, so an empty file name is never looked up and nothing is sent.
    if (value.empty())
        return;
    const DotPosition at = job.CommandPositionOf(*this);
    const std::optional<std::string> data = SymbolData(job, dataFromFile, value);
    AppendSymbolPosition(out, rotation, at);
    AppendCommand(out, code::kPdf417);
    out += dimension;
    out += pitch;
    out += security;
    out += codeWords;
    out += rows;
    // A data file with nothing in it ends the command after the rows.
    if (data) {
        // The byte count precedes file data as well as inline data.
        AppendFixedWidth(out, static_cast<std::int64_t>(data->size()), 4, "BK nnnn");
        out += *data;
    }
}

}  // namespace quern
