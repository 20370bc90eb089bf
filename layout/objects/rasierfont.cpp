/*
 * Loads a raster font text into the label's object list and builds its command for one record.
 * Everything in the command is worked out afresh on each call, from the position and font size to
 * the composed value, and the caller gets it as a string.
 */
#include "layout/objects/rasierfont.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadRasierFont(const std::string& section) {
    auto object = std::make_unique<TKiroRasierFont>();
    object->Name = section;
    ReadPosition(*object);
    const TKiroIniFile& ini = Ini();
    object->Rotate = ini.ReadInteger(section, "Rotate", 0);
    object->FontStyle = ReadLetter(ini, section, "FontStyle", 'A');
    object->FontBold = ini.ReadInteger(section, "FontBold", 0);
    object->FontWidth = ini.ReadFloat(section, "FontWidth", 16.0);
    object->FontHeight = ini.ReadFloat(section, "FontHeight", 16.0);
    object->ValueType = ReadValueType(section);
    object->Template = ReadTemplate(section, "TEXT");
    Objects.Add(std::move(object));
}

std::string TKiroGIN::RasierFontCommands(const TKiroRasierFont& o, std::string_view record) const {
    const DotPosition at = PositionDots(*this, o);
    // Font units are sent as written, only rounded to whole numbers.
    const std::int32_t width = RoundHalfAway(o.FontWidth);
    // Width and height are rounded separately, with halves going away from zero: 16.5 is sent as
    // 17 and 16.4 as 16.
    const std::int32_t height = RoundHalfAway(o.FontHeight);
    const std::string value = ComposeValue(o.Template, o.ValueType, record);

    // Sent also when the value is empty.
    std::string out;
    AppendDirection(out, o.Rotate);
    // Dot offsets count from 0 and the command's positions from 1, so an object at offset 0 is
    // sent as 1.
    AppendPosition(out, at.h + 1, at.v + 1);
    out += {ESC, 'R', 'D', o.FontStyle};
    AppendPadded(out, o.FontBold, 2);
    out += ',';
    AppendPadded(out, width, 3);
    out += ',';
    AppendPadded(out, height, 3);
    out += ',';
    // The value comes last, with neither a length nor an end mark written here.
    out += value;
    return out;
}

}  // namespace quern
