/*
 * Sends a symbol in two commands, the parameters first and the data second, and leaves its
 * construction to the printer. The data is either the composed value with its control escapes
 * replaced or the bytes of the file that the value names. It is settled before anything is
 * appended, so an error while obtaining it leaves no partial symbol in the output.
 */
#include "objects/data_matrix.h"

#include "commands/writer.h"
#include "objects/job_context.h"
#include "objects/symbol_data.h"

namespace quern {

void DataMatrix::Load(const SectionReader& s) {
    LoadPosition(s);
    rotation = Rotation::FromCode(s.Integer("Rotate", 0));
    formatId = s.Text("FormatID", "05");
    errorCorrectionLevel = s.Text("ErrorCorrectionLevel", "05");
    cellWidth = s.Text("CellWidthSize", "10");
    cellPitch = s.Text("Cellpitchsize", "10");
    numberOfCells = s.Text("NumberOfCells", "000");
    numberOfCellLines = s.Text("NumberOfCellLines", "000");
    mirrorImage = s.Text("MirrorImage", "0");
    guideCellThickness = s.Text("GuideCellThickness", "01");
    dataFromFile = s.Bool("FileName", false);
    text = s.Template("TEXT");
    valueType = s.ValueType();
}

void DataMatrix::AppendCommands(const JobContext& job, std::string_view record,
                                std::string& out) const {
    const std::string value = job.ComposeCommandText(text, valueType, record);
    if (!HasSymbolData(value))
        return;

    const DotPosition at = job.CommandPositionOf(*this);
    std::string data;
    if (dataFromFile) {
        // A bare file name is looked for beside the program, then beside the layout; the
        // file's bytes go out as they are, even when there are none.
        const bool bare = value.find('/') == std::string::npos;
        data = ReadDataFile(job, value, bare ? job.ProgramFolder() : "");
    } else {
        data = ReplaceControlEscapes(value);
        // The check follows the replacement so that it also sees characters the escapes produced.
        RefuseEscape(data);
    }
    AppendSymbolPosition(out, rotation, at);
    AppendCommand(out, code::kDataMatrix);
    // The parameters run together without separators, so their order and written widths matter:
    // the defaults give 05051010000000001.
    out += formatId;
    out += errorCorrectionLevel;
    out += cellWidth;
    out += cellPitch;
    out += numberOfCells;
    out += numberOfCellLines;
    out += mirrorImage;
    out += guideCellThickness;
    AppendCommand(out, code::kDataMatrixData);
    out += data;
}

}  // namespace quern
