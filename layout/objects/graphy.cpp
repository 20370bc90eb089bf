#include "layout/objects/graphy.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadGraphy(const std::string& section) {
    auto object = std::make_unique<TKiroGraphy>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::GraphicFileCommands(const TKiroGraphy&, std::string_view) const {
    return {};
}

}  // namespace quern
