#include "layout/objects/uhf.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadUHF(const std::string& section) {
    auto object = std::make_unique<TKiroUHF>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::UHFCommands(const TKiroUHF&, std::string_view) const {
    return {};
}

}  // namespace quern
