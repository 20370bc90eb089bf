#include "layout/objects/eucode.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadEUCode(const std::string& section) {
    auto object = std::make_unique<TKiroEUCode>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::EUCodeCommands(const TKiroEUCode&, std::string_view) const {
    return {};
}

}  // namespace quern
