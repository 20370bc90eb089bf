#include "layout/objects/reverse.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadReverse(const std::string& section) {
    auto object = std::make_unique<TKiroReverse>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::ReverseCommands(const TKiroReverse&, std::string_view) const {
    return {};
}

}  // namespace quern
