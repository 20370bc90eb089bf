/*
 * Handles text that the printer draws in a resident font. Loading turns a layout section into an
 * object, and the command builder later composes its template for a record and writes direction,
 * magnification, position, pitch, font and text in that order.
 */
#include "layout/objects/intfont.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadIntFont(const std::string& section) {
    auto object = std::make_unique<TKiroIntFont>();
    object->Name = section;
    ReadPosition(*object);
    const TKiroIniFile& ini = Ini();
    object->HExpansion = ini.ReadInteger(section, "HExpansion", 1);
    object->VExpansion = ini.ReadInteger(section, "VExpansion", 1);
    object->Pitch = ini.ReadInteger(section, "Pitch", 0);
    // RotationCode converts the layout's number here, so the command builder can pass Rotate
    // straight on.
    object->Rotate = RotationCode(ini.ReadInteger(section, "Rotate", 0));
    object->Font = ini.ReadString(section, "Font", "M").substr(0, 255);
    object->ValueType = ReadValueType(section);
    object->Template = ReadTemplate(section, "Text");
    Objects.Add(std::move(object));
}

std::string TKiroGIN::IntFontCommands(const TKiroIntFont& o, std::string_view record) const {
    const DotPosition at = PositionDots(*this, o);
    const std::string value = ComposeValue(o.Template, o.ValueType, record);
    // Nothing to print: the object is left off this label.
    if (Trim(value).empty())
        return {};

    std::string out;
    AppendDirection(out, o.Rotate);
    out += {ESC, 'L'};
    // Horizontal comes before vertical. Both are padded to two places because no separator stands
    // between them.
    AppendPadded(out, o.HExpansion, 2);
    AppendPadded(out, o.VExpansion, 2);
    AppendPosition(out, at.h + 1, at.v + 1);
    AppendPitch(out, o.Pitch);
    // The text follows the font code directly, with nothing between to mark where one ends.
    out += ESC;
    out += o.Font;
    out += value;
    return out;
}

}  // namespace quern
