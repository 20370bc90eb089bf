/*
 * Turns a PDF417 section of the layout into a stored object and, for a record, into the printer's
 * ESC BK command. Loading already brings the numeric parameters to their sent form, so building
 * the command only joins ready texts around the composed value. That value is either the symbol's
 * data or the name of the file that holds it.
 */
#include "layout/objects/pdf417.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"
#include "layout/objects/twoddata.h"

namespace quern {

void TKiroLabel::LoadPDF417(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroPDF417>();
    object->Name = section;
    ReadPosition(*object);
    object->Dimension = PadDecimal(ini.ReadInteger(section, "Dimension", 3), 2);
    object->Pitch = PadDecimal(ini.ReadInteger(section, "Pich", 4), 2);
    object->Security = ReadLetter(ini, section, "Security", '1');
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    object->CodeWords = PadDecimal(ini.ReadInteger(section, "CodeWords", 1), 2);
    object->Rows = PadDecimal(ini.ReadInteger(section, "Rows", 0), 2);
    object->Template = ReadTemplate(section, "TEXT");
    object->DataFromFile = ini.ReadBool(section, "FileName", false);
    object->ValueType = ReadValueType(section);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::PDF417Commands(const TKiroPDF417& o, std::string_view record) const {
    const std::string value = ComposeValue(o.Template, o.ValueType, record);
    if (value.empty())
        return {};

    std::string out;
    AppendTwoDPosition(*this, o, out);
    out += {ESC, 'B', 'K'};
    out += o.Dimension;
    out += o.Pitch;
    out += o.Security;
    out += o.CodeWords;
    out += o.Rows;
    // A data file with nothing in it ends the command after the rows.
    if (const std::optional<std::string> data = TwoDSymbolData(*this, o.DataFromFile, value)) {
        // Counts the bytes really sent, after control escapes are replaced: the value A&H0DB has
        // six characters but becomes three bytes, so the length field is 0003.
        AppendPadded(out, static_cast<long long>(data->size()), 4);
        out += *data;
    }
    return out;
}

}  // namespace quern
