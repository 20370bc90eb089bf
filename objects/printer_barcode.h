#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "objects/job_context.h"
#include "objects/label_object.h"

namespace quern {

// Linear barcodes that the printer draws from its barcode command ("B" sections); the data
// goes into the command as text, prepared for the barcode type (Code 39 start/stop, a length
// field, Code 128 subset codes, GS1-128 checks). Rotate is in degrees.
class PrinterBarcode : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void Prepare(const JobContext& job) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;
    bool Compile(LabelProgram& program) const override;

    char barcodeType = 'Z';
    char valueType = 'C';
    std::int32_t moduleWidthDots = 1;  // narrow element
    double heightMm = 10.0;
    std::string ratio = "1:2";
    std::int32_t alignment = 0;     // above 0: centred on the label width (12 dots/mm only)
    double centringOffsetMm = 0.0;  // to the right of the centred position
    ValueTemplate text;

  private:
    PreparedCommands place_;        // direction, position, ESC and the ratio letters
    PreparedCommands sizes_;        // module width and height, after the type letter
    PreparedCommands code128Head_;  // place_, the Code 128 type letter and sizes_
    DotPosition at_;                // the position in dots, for a symbol centred on each label
    bool centred_ = false;          // whether each symbol is centred on the label width
};

// Width of one module of the printer's barcode in millimetres at 12 dots per millimetre, by
// module width in dots; also what a text fitted to a barcode takes a module to be.
long double BarcodeModuleMm(std::int32_t moduleWidthDots);

// Code 39 start/stop character: "*" in front unless already there, then at the end unless
// already there (so an empty value becomes "*").
std::string WithCode39StartStop(std::string_view value);

}  // namespace quern
