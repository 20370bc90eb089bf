/*
 * Loads a copy-area section in millimetres and builds its command in dots. The conversion waits
 * until the command is built, so it uses the label's resolution at that time.
 */
#include "layout/objects/copyarea.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadCopyArea(const std::string& section) {
    auto object = std::make_unique<TKiroCopyArea>();
    object->Name = section;
    ReadPosition(*object);
    const TKiroIniFile& ini = Ini();
    object->Left = ini.ReadFloat(section, "Left", 0.0);
    object->Top = ini.ReadFloat(section, "Top", 0.0);
    object->Width = ini.ReadFloat(section, "Width", 0.0);
    object->Height = ini.ReadFloat(section, "Height", 0.0);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::CopyAreaCommands(const TKiroCopyArea& o, std::string_view) const {
    const DotPosition at = PositionDots(*this, o);
    std::string out;
    AppendDirection(out, 0);
    // Only the target gets the added dot: a computed position of 99 is sent as 100, while a source
    // corner at 99 stays 99.
    AppendPosition(out, at.h + 1, at.v + 1);
    // The source rectangle is in the label's own dots: the horizontal offset does not move it.
    out += {ESC, 'W', 'D', 'H'};
    AppendPadded(out, Label.Dots(o.Left), 4);
    out += 'V';
    AppendPadded(out, Label.Dots(o.Top), 4);
    out += 'X';
    // The width follows X and the height follows Y, each padded to four places like the corner.
    AppendPadded(out, Label.Dots(o.Width), 4);
    out += 'Y';
    AppendPadded(out, Label.Dots(o.Height), 4);
    return out;
}

}  // namespace quern
