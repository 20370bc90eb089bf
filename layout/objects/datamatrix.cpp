#include "layout/objects/datamatrix.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadDataMatrix(const std::string& section) {
    auto object = std::make_unique<TKiroDataMatrix>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::DataMatrixCommands(const TKiroDataMatrix&, std::string_view) const {
    return {};
}

}  // namespace quern
