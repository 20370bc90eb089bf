/*
 * Loads barcodes with separately set element widths and builds their printer commands.
 * LoadVarBarCode stores the section's values in an object owned by the label, and
 * VarBarCodeCommands turns that object and a record into one string. The string holds direction
 * and position, then the widths, then the barcode with its data.
 */
#include "layout/objects/varbarcode.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"
#include "layout/objects/barcode.h"

namespace quern {

void TKiroLabel::LoadVarBarCode(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroVarBarCode>();
    object->Name = section;
    ReadPosition(*object);
    object->BarcodeType = ReadLetter(ini, section, "BARCODE", '1');
    object->SpaceValue = ini.ReadInteger(section, "Space", 2);
    object->Height = ini.ReadFloat(section, "HEIGHT", 10);
    // Stored as read, without the RotationCode step that LoadText applies.
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    object->Value = ReadTemplate(section, "TEXT");
    object->ValueType = ReadValueType(section);
    object->NarrowSpace = ini.ReadInteger(section, "NarrowSpace", 1);
    object->WideSpace = ini.ReadInteger(section, "WideSpace", 2);
    object->NarrowBar = ini.ReadInteger(section, "NarrowBar", 1);
    object->WideBar = ini.ReadInteger(section, "WideBar", 2);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::VarBarCodeCommands(const TKiroVarBarCode& o, std::string_view record) const {
    // These positions are sent as they are, without the 1 that other kinds add.
    const DotPosition at = PositionDots(*this, o);
    const std::int32_t height = Label.Dots(o.Height);

    std::string value = ComposeValue(o.Value, o.ValueType, record);
    // Only type '1' has its value changed, and only after composing, so the start and stop marks
    // enclose the finished text.
    if (o.BarcodeType == '1')
        value = WithCode39StartStop(value);

    std::string out;
    AppendDirection(out, o.Rotate);
    AppendPosition(out, at.h, at.v);
    out += {ESC, 'B', 'T', o.BarcodeType};
    // No separators stand between the four widths, so their order and field width tell them apart.
    AppendPadded(out, o.NarrowSpace, 2);
    AppendPadded(out, o.WideSpace, 2);
    AppendPadded(out, o.NarrowBar, 2);
    AppendPadded(out, o.WideBar, 2);
    out += "\r\n";
    // The line break above ends the width settings, which must precede the barcode that uses them.
    out += {ESC, 'B', 'W'};
    AppendPadded(out, o.SpaceValue, 2);
    AppendPadded(out, height, 3);
    out += value;
    return out;
}

}  // namespace quern
