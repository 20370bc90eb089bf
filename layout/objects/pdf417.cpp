#include "layout/objects/pdf417.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadPDF417(const std::string& section) {
    auto object = std::make_unique<TKiroPDF417>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::PDF417Commands(const TKiroPDF417&, std::string_view) const {
    return {};
}

}  // namespace quern
