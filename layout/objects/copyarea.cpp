#include "layout/objects/copyarea.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadCopyArea(const std::string& section) {
    auto object = std::make_unique<TKiroCopyArea>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::CopyAreaCommands(const TKiroCopyArea&, std::string_view) const {
    return {};
}

}  // namespace quern
