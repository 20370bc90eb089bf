#pragma once

#include <cstdint>

#include "objects/label_object.h"

namespace quern {

// A picture from an image file ("G" sections: monochrome PCX, JPEG or BMP), scaled, reduced to
// black and white, rotated and sent as one binary graphic command. Rotate is in degrees. The
// rendered images are kept in the job's render cache.
class ImageFile : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    std::int32_t widthMm = 0;   // printed width in whole millimetres; 0 = from the picture
    std::int32_t heightMm = 0;  // printed height in whole millimetres; 0 = from the picture
    ValueTemplate fileName;     // composed with the value type "C"
};

}  // namespace quern
