/*
 * Loads text for the printer's scalable font and builds its commands, with no drawing on the host.
 * LoadVectorFont fills the object and gives it to the label; VectorFontCommands converts its size
 * to dots, composes the value and writes placement, pitch, font and data.
 */
#include "layout/objects/vectorfont.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadVectorFont(const std::string& section) {
    auto object = std::make_unique<TKiroVectorFont>();
    object->Name = section;
    ReadPosition(*object);
    const TKiroIniFile& ini = Ini();
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    object->Spacing = ReadLetter(ini, section, "Spacing", 'A');
    object->FontWidth = ini.ReadInteger(section, "FontWidth", 50);
    object->FontHeight = ini.ReadInteger(section, "FontHeight", 50);
    object->FontVariation = ini.ReadInteger(section, "FontVariation", 0);
    object->Pitch = ini.ReadInteger(section, "Pitch", 1);
    object->ValueType = ReadValueType(section);
    object->Template = ReadTemplate(section, "TEXT");
    Objects.Add(std::move(object));
}

std::string TKiroGIN::VectorFontCommands(const TKiroVectorFont& o, std::string_view record) const {
    const DotPosition at = PositionDots(*this, o);
    // The size is in millimetres but the command carries dots: at 8 dots per millimetre the
    // default 50 becomes 400.
    const std::int32_t width = Label.Dots(o.FontWidth);
    const std::int32_t height = Label.Dots(o.FontHeight);
    const std::string value = ComposeValue(o.Template, o.ValueType, record);

    // Sent also when the value is empty: the printer then gets the font and no data.
    std::string out;
    AppendDirection(out, o.Rotate);
    AppendPosition(out, at.h, at.v);
    AppendPitch(out, o.Pitch);
    // With the defaults at 8 dots per millimetre this sends ESC "$A,400,400,0", a carriage return,
    // then ESC "$=" and the value. The carriage return separates the font settings from the data.
    out += {ESC, '$', o.Spacing, ','};
    out += IntText(width);
    out += ',';
    out += IntText(height);
    out += ',';
    out += IntText(o.FontVariation);
    out += {'\r', ESC, '$', '='};
    out += value;
    return out;
}

}  // namespace quern
