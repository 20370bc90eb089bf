/*
 * Turns a barcode section into a label object that carries the section's name and position, and
 * hands its ownership to the label's object list.
 */
#include "layout/objects/barcode.h"

#include "layout/kirolabel.h"

namespace quern {

void TKiroLabel::LoadBarcodeSection(const std::string& section) {
    auto object = std::make_unique<TKiroBarcode>();
    object->Name = section;
    ReadPosition(*object);
    Objects.Add(std::move(object));
}

std::string TKiroGIN::BarcodeCommands(const TKiroBarcode&, std::string_view) const {
    return {};
}

}  // namespace quern
