// JPEG decoding through libjpeg: full size, to 24-bit colour. Nothing is encoded to JPEG.
#pragma once

#include <string_view>

#include "platform/image.h"

namespace quern {

// The picture of a JPEG file's bytes at full size. Raises "JPEG error: ..." with the
// decoder's own text when the data is not a JPEG picture or ends before the picture does.
ColorImage DecodeJPEG(std::string_view bytes);

}  // namespace quern
