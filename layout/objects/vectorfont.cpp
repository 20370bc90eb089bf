#include "layout/objects/vectorfont.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadVectorFont(const std::string& section) {
    auto object = std::make_unique<TKiroVectorFont>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::VectorFontCommands(const TKiroVectorFont&, std::string_view) const {
    return {};
}

}  // namespace quern
