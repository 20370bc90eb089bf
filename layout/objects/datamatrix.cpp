/*
 * Loads a Data Matrix section and builds its printer commands for each record. The parameters pass
 * from layout to command as text without being interpreted, while the value becomes either the
 * symbol's data or the name of a file that holds it. A value without symbol data yields an empty
 * string, so not even the position is sent.
 */
#include "layout/objects/datamatrix.h"

#include "layout/kirolabel.h"
#include "layout/objects/twoddata.h"

namespace quern {

void TKiroLabel::LoadDataMatrix(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroDataMatrix>();
    object->Name = section;
    ReadPosition(*object);
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    // Cuts each parameter to 255 bytes. Staying with text keeps zeros such as those in "05" and
    // "000", which a number would lose.
    const auto text = [&](std::string_view key, std::string_view def) {
        return ini.ReadString(section, key, def).substr(0, 255);
    };
    object->FormatID = text("FormatID", "05");
    object->ErrorCorrectionLevel = text("ErrorCorrectionLevel", "05");
    object->CellWidth = text("CellWidthSize", "10");
    object->CellPitch = text("Cellpitchsize", "10");
    object->NumberOfCells = text("NumberOfCells", "000");
    object->NumberOfCellLines = text("NumberOfCellLines", "000");
    object->MirrorImage = text("MirrorImage", "0");
    object->GuideCellThickness = text("GuideCellThickness", "01");
    // Read as a yes or no that decides how the TEXT value is used; it does not hold the file's
    // name.
    object->DataFromFile = ini.ReadBool(section, "FileName", false);
    object->Template = ReadTemplate(section, "TEXT");
    object->ValueType = ReadValueType(section);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::DataMatrixCommands(const TKiroDataMatrix& o, std::string_view record) const {
    const std::string value = ComposeValue(o.Template, o.ValueType, record);
    if (!HasSymbolData(value))
        return {};

    std::string out;
    AppendTwoDPosition(*this, o, out);
    out += {ESC, 'B', 'X'};
    // The printer gets these fields run together, so a parameter of another length moves all that
    // follow. The defaults join to "05051010000000001".
    out += o.FormatID;
    out += o.ErrorCorrectionLevel;
    out += o.CellWidth;
    out += o.CellPitch;
    out += o.NumberOfCells;
    out += o.NumberOfCellLines;
    out += o.MirrorImage;
    out += o.GuideCellThickness;
    out += {ESC, 'D', 'C'};
    if (o.DataFromFile) {
        // A bare file name is looked for beside the program; the file's bytes go out as they
        // are, even when there are none.
        const bool bare = value.find('/') == std::string::npos;
        // The folder and the name are simply joined, so programFolder has to end with its
        // separator. A value with a slash, such as "in/data.bin", is used as written.
        out += ReadDataFile(*this, bare ? Label.Environment().programFolder + value : value);
    } else {
        // Escapes are replaced only in data taken from the value; file contents skip this step.
        out += ReplaceControlEscapes(value);
    }
    return out;
}

}  // namespace quern
