/*
 * Loads MicroPDF417 objects and builds their command for a record. The composed value is handed to
 * TwoDSymbolData, which yields the bytes to send or nothing. The parameters are written in either
 * case; the data command depends on that result.
 */
#include "layout/objects/micropdf417.h"

#include "layout/kirolabel.h"
#include "layout/objects/twoddata.h"

namespace quern {

void TKiroLabel::LoadMicroPDF417(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroMicroPDF417>();
    object->Name = section;
    ReadPosition(*object);
    // The number is kept as read, without the RotationCode conversion, because the layout already
    // holds the printer's own code.
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    object->Template = ReadTemplate(section, "TEXT");
    object->MinWidth = ini.ReadString(section, "MinWidth", "02").substr(0, 255);
    object->MinHeight = ini.ReadString(section, "MinHeight", "04").substr(0, 255);
    object->LineCount = ini.ReadString(section, "QtyLine", "1").substr(0, 255);
    object->SymbolCount = ini.ReadString(section, "Qtysymbol", "14").substr(0, 255);
    // Despite its key, this is a yes/no switch; the file's name comes from TEXT.
    object->DataFromFile = ini.ReadBool(section, "FileName", false);
    object->ValueType = ReadValueType(section);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::MicroPDF417Commands(const TKiroMicroPDF417& o,
                                          std::string_view record) const {
    const std::string value = ComposeValue(o.Template, o.ValueType, record);

    std::string out;
    AppendTwoDPosition(*this, o, out);
    out += {ESC, '2', 'D', '1', '2', ','};
    out += o.MinWidth;
    out += ',';
    out += o.MinHeight;
    out += ',';
    out += o.LineCount;
    out += ',';
    out += o.SymbolCount;
    // When no data comes back, the text ends after the symbol parameters and no data command is
    // written.
    if (const std::optional<std::string> data = TwoDSymbolData(*this, o.DataFromFile, value)) {
        out += {ESC, 'D', 'N'};
        // Inline data carries its count; a data file's bytes follow directly.
        if (!o.DataFromFile) {
            // The size counts bytes and is padded to four places, so 12 bytes fill the field with
            // a padded 12 before the comma.
            AppendPadded(out, static_cast<long long>(data->size()), 4);
            out += ',';
        }
        out += *data;
    }
    return out;
}

}  // namespace quern
