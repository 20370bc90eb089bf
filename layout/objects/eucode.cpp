#include "layout/objects/eucode.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadEUCode(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroEUCode>();
    object->Name = section;
    ReadPosition(*object);  // no rotation: the command always says 0
    object->TypeCode = ini.ReadString(section, "Barcode", "01").substr(0, 255);
    object->NarrowBarWidth = ini.ReadString(section, "NarrowBarWidth", "06").substr(0, 255);
    object->SegmentWidth = ini.ReadString(section, "SegmentWidth", "06").substr(0, 255);
    object->Value = ReadTemplate(section, "TEXT");
    object->ValueType = ReadValueType(section);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::EUCodeCommands(const TKiroEUCode& o, std::string_view record) const {
    const std::int32_t h = HorizontalDots(Label.HorizontalOffset, o.Horizontal);
    const std::int32_t v = Label.Dots(o.Vertical);

    const std::string value = ComposeValue(o.Value, o.ValueType, record);
    if (Trim(value).empty())
        return {};

    std::string out;
    AppendPosition(out, o.Rotate, h + 1, v + 1);
    out += {ESC, 'E', 'U'};
    out += o.TypeCode;
    out += o.NarrowBarWidth;
    out += o.SegmentWidth;
    out += value;
    return out;
}

}  // namespace quern
