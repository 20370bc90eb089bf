#include "layout/objects/linebox.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadLineBox(const std::string& section) {
    auto object = std::make_unique<TKiroLineBox>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::LineBoxCommands(const TKiroLineBox&, std::string_view) const {
    return {};
}

}  // namespace quern
