#include "layout/objects/cbarcode.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadCBarCode(const std::string& section) {
    auto object = std::make_unique<TCBarCode>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::CBarCodeCommands(const TCBarCode&, std::string_view) const {
    return {};
}

}  // namespace quern
