#include "layout/objects/qrcode.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadQRCode(const std::string& section) {
    auto object = std::make_unique<TKiroQRCode>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::ReadStreamText(const std::string&) const { return {}; }

std::string TKiroGIN::QRCodeCommands(const TKiroQRCode&, std::string_view) const {
    return {};
}

}  // namespace quern
