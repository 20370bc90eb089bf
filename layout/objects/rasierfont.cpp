#include "layout/objects/rasierfont.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadRasierFont(const std::string& section) {
    auto object = std::make_unique<TKiroRasierFont>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::RasierFontCommands(const TKiroRasierFont&, std::string_view) const {
    return {};
}

}  // namespace quern
