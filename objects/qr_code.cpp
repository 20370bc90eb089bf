/*
 * Writes a QR Code for each record as two commands, the first with the symbol's parameters and the
 * second with the data. Both are sent or neither is, because the data is fetched and tested before
 * anything is appended.
 */
#include "objects/qr_code.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/symbol_data.h"

namespace quern {

void QrCode::Load(const SectionReader& s) {
    LoadPosition(s);
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    errorLevel = s.Text("ERRLEVEL", "L");
    cellSize = s.Integer("CELLSIZE", 2);
    connectMode = s.Integer("CONNECTMODE", 1);
    dataType = s.Letter("DATATYPE", 'C');
    dataFromFile = s.Bool("FileName", false);
    valueType = s.ValueType();
    text = s.Template("TEXT");
}

void QrCode::AppendCommands(const JobContext& job, std::string_view record,
                            std::string& out) const {
    const std::string value = job.ComposeValue(text, valueType, record);
    const std::optional<std::string> data = SymbolData(job, dataFromFile, value);
    // An empty value sends no symbol, as an empty data file does.
    if (!data || data->empty())
        return;
    AppendSymbolPosition(out, rotation, job.CommandPositionOf(*this));
    AppendCommand(out, code::kQrCode);
    out += errorLevel;
    out += ',';
    // The cell size has a fixed width of two, while the connect mode below is written with as many
    // digits as it has.
    AppendFixedWidth(out, cellSize, 2, "2D30 cc");
    out += ',';
    out += dataType;
    out += ',';
    out += IntText(connectMode);
    // The line break closes the parameters before the data command starts.
    out += "\r\n";
    AppendCommand(out, code::kTwoDimensionalData);
    // Counts bytes, so a character that takes two bytes in the code page adds two.
    AppendFixedWidth(out, static_cast<std::int64_t>(data->size()), 4, "DN nnnn");
    out += ',';
    out += *data;
}

}  // namespace quern
