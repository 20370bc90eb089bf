/*
 * Loads a QR Code section into an object owned by the label, and later builds that object's
 * commands for one record. The commands come back as a string of their own: position, settings,
 * then the data with its length.
 */
#include "layout/objects/qrcode.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"
#include "layout/objects/twoddata.h"

namespace quern {

void TKiroLabel::LoadQRCode(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroQRCode>();
    // Set before ReadPosition, which is handed only the object and not the section name.
    object->Name = section;
    ReadPosition(*object);
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    // Cut to its first 255 bytes; shorter text is kept whole.
    object->ErrorLevel = ini.ReadString(section, "ERRLEVEL", "L").substr(0, 255);
    object->CellSize = ini.ReadInteger(section, "CELLSIZE", 2);
    object->ConnectMode = ini.ReadInteger(section, "CONNECTMODE", 1);
    object->DataType = ReadLetter(ini, section, "DATATYPE", 'C');
    object->DataFromFile = ini.ReadBool(section, "FileName", false);
    object->ValueType = ReadValueType(section);
    object->Template = ReadTemplate(section, "TEXT");
    // Ownership passes to the list here, so the pointer must not be used afterwards.
    Objects.Add(std::move(object));
}

std::string TKiroGIN::QRCodeCommands(const TKiroQRCode& o, std::string_view record) const {
    // QR Code values are cut from fixed columns whatever the record format.
    const std::string value = ComposeFixedValue(o.Template, o.ValueType, record);
    // With no data the result is an empty string, so not even the position is sent.
    const std::optional<std::string> data = TwoDSymbolData(*this, o.DataFromFile, value);
    if (!data)
        return {};

    std::string out;
    AppendTwoDPosition(*this, o, out);
    out += {ESC, '2', 'D', '3', '0', ','};
    out += o.ErrorLevel;
    out += ',';
    AppendPadded(out, o.CellSize, 2);
    out += ',';
    out += o.DataType;
    out += ',';
    out += IntText(o.ConnectMode);
    out += "\r\n";
    out += {ESC, 'D', 'N'};
    AppendPadded(out, static_cast<long long>(data->size()), 4);
    out += ',';
    out += *data;
    return out;
}

}  // namespace quern
