/*
 * Loads line and box objects and builds their printer command. Whether a line or a box results is
 * not stored in the object but worked out from the two lengths once they are in dots. The record
 * plays no part in the result.
 */
#include "layout/objects/linebox.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadLineBox(const std::string& section) {
    auto object = std::make_unique<TKiroLineBox>();
    object->Name = section;
    ReadPosition(*object);
    const TKiroIniFile& ini = Ini();
    object->HThickness = ini.ReadInteger(section, "HThickness", 0);
    object->HLength = ini.ReadFloat(section, "HLength", 0.0);
    object->VThickness = ini.ReadInteger(section, "VThickness", 0);
    object->VLength = ini.ReadFloat(section, "VLength", 0.0);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::LineBoxCommands(const TKiroLineBox& o, std::string_view) const {
    const DotPosition at = PositionDots(*this, o);
    const std::int32_t across = Label.Dots(o.HLength);
    const std::int32_t down = Label.Dots(o.VLength);
    // A negative length has no line to draw; the printer would misread the minus sign.
    if (across < 0 || down < 0)
        return {};

    std::string out;
    AppendDirection(out, 0);
    // The vertical offset is 2, the horizontal one 1, so a position of 0, 0 is sent as 1, 2.
    AppendPosition(out, at.h + 1, at.v + 2);
    out += {ESC, 'F', 'W'};
    if (across > 0 && down > 0) {
        // A box: vertical thickness first.
        AppendPadded(out, o.VThickness, 2);
        // With across 80 and down 40 the fields run: vertical thickness, horizontal thickness, V
        // with 40, H with 80.
        AppendPadded(out, o.HThickness, 2);
        out += 'V';
        AppendPadded(out, down, 4);
        out += 'H';
        AppendPadded(out, across, 4);
    } else if (down == 0) {
        // A horizontal line; also what both lengths 0 give.
        AppendPadded(out, o.HThickness, 2);
        out += 'H';
        AppendPadded(out, across, 4);
    } else {
        // Reached with across 0 and down above 0, so the horizontal thickness and length are left
        // out.
        AppendPadded(out, o.VThickness, 2);
        out += 'V';
        AppendPadded(out, down, 4);
    }
    return out;
}

}  // namespace quern
