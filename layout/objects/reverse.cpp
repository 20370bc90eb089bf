/*
 * Loads a rectangle to be printed inverted and builds its command, converting position and size
 * from millimetres to dots on each call.
 */
#include "layout/objects/reverse.h"

#include "layout/kirolabel.h"
#include "layout/objectparts.h"

namespace quern {

void TKiroLabel::LoadReverse(const std::string& section) {
    auto object = std::make_unique<TKiroReverse>();
    object->Name = section;
    ReadPosition(*object);
    object->Width = Ini().ReadFloat(section, "Width", 0.0);
    object->Height = Ini().ReadFloat(section, "Height", 0.0);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::ReverseCommands(const TKiroReverse& o, std::string_view) const {
    const DotPosition at = PositionDots(*this, o);
    std::string out;
    // The direction is always 0, as the section's rotation is not read; sending it replaces
    // whatever direction an earlier object set.
    AppendDirection(out, 0);
    AppendPosition(out, at.h + 1, at.v + 1);
    out += {ESC, '('};
    AppendPadded(out, Label.Dots(o.Width), 4);
    out += ',';
    AppendPadded(out, Label.Dots(o.Height), 4);
    return out;
}

}  // namespace quern
