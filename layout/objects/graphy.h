// Graphic file object: a picture from an image file (monochrome PCX, JPEG or BMP), scaled,
// reduced to black and white, rotated and sent as one binary graphic command.
#pragma once

#include <cstdint>

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"
#include "raster/graphicfile.h"

namespace quern {

class TKiroGraphy : public TKiroObject {
  public:
    TKiroGraphy() : TKiroObject(ObjectKind::Graphy) {}

    std::int32_t WIDTH = 0;   // printed width in whole millimetres; 0 = from the picture
    std::int32_t HEIGHT = 0;  // printed height in whole millimetres; 0 = from the picture
    ValueTemplate FileName;   // composed with the value type "C"

    // The images rendered for this object during the run.
    mutable GraphicFileCache Images;
};

}  // namespace quern
