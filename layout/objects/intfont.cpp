#include "layout/objects/intfont.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadIntFont(const std::string& section) {
    auto object = std::make_unique<TKiroIntFont>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::IntFontCommands(const TKiroIntFont&, std::string_view) const {
    return {};
}

}  // namespace quern
