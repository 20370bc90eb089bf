/*
 * Reads barcode objects from layout sections and builds their printer command for a record. Both
 * widths and the type code stay text from layout to output, while the value is composed anew for
 * the record passed in.
 */
#include "layout/objects/eucode.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadEUCode(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroEUCode>();
    object->Name = section;
    ReadPosition(*object);  // no rotation: the command always says 0
    // An overlong text is cut to 255 bytes; a shorter one, even an empty one, passes whole.
    object->TypeCode = ini.ReadString(section, "Barcode", "01").substr(0, 255);
    object->NarrowBarWidth = ini.ReadString(section, "NarrowBarWidth", "06").substr(0, 255);
    object->SegmentWidth = ini.ReadString(section, "SegmentWidth", "06").substr(0, 255);
    object->Value = ReadTemplate(section, "TEXT");
    object->ValueType = ReadValueType(section);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::EUCodeCommands(const TKiroEUCode& o, std::string_view record) const {
    const DotPosition at = PositionDots(*this, o);

    const std::string value = ComposeValue(o.Value, o.ValueType, record);
    // Trim serves this test alone: spaces around a printable value are still sent.
    if (Trim(value).empty())
        return {};

    std::string out;
    AppendDirection(out, o.Rotate);
    AppendPosition(out, at.h + 1, at.v + 1);
    out += {ESC, 'E', 'U'};
    out += o.TypeCode;
    out += o.NarrowBarWidth;
    out += o.SegmentWidth;
    out += value;
    return out;
}

}  // namespace quern
