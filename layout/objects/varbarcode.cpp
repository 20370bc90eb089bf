#include "layout/objects/varbarcode.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadVarBarCode(const std::string& section) {
    auto object = std::make_unique<TKiroVarBarCode>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::VarBarCodeCommands(const TKiroVarBarCode&, std::string_view) const {
    return {};
}

}  // namespace quern
