// Linear barcodes that the printer draws from its barcode command; the data goes into the
// command as text, prepared for the barcode type (Code 39 start/stop, a length field, Code 128
// subset codes, GS1-128 checks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

class TKiroLabel;

class TKiroBarcode : public TKiroObject {
  public:
    TKiroBarcode() : TKiroObject(ObjectKind::Barcode) {}

    char BarcodeType = 'Z';
    char ValueType = 'C';
    std::int32_t ModuleWidth = 1;  // narrow element, dots
    double Height = 10.0;          // millimetres
    std::string Ratio = "1:2";
    std::int32_t Alignment = 0;   // above 0: centred on the label width (12 dots/mm only)
    double CentringOffset = 0.0;  // millimetres to the right of the centred position
    ValueTemplate Value;
};

// Builds the barcode of a "B" section; the caller appends it to the label's objects.
std::unique_ptr<TKiroBarcode> LoadBarcode(const TKiroLabel& label, const std::string& section);

// Code 39 start/stop character: "*" in front unless already there, then at the end unless
// already there (so an empty value becomes "*").
std::string WithCode39StartStop(std::string_view value);

}  // namespace quern
