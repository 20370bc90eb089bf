#include "layout/objects/micropdf417.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadMicroPDF417(const std::string& section) {
    auto object = std::make_unique<TKiroMicroPDF417>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::MicroPDF417Commands(const TKiroMicroPDF417&, std::string_view) const {
    return {};
}

}  // namespace quern
