#include "layout/objects/text.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadText(const std::string& section) {
    auto object = std::make_unique<TKiroText>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::TrueTypeTextCommands(const TKiroText&, std::string_view) const {
    return {};
}

}  // namespace quern
