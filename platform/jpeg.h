// JPEG decoding through libjpeg: full size, to 24-bit colour. Nothing is encoded to JPEG.
#pragma once

#include <string_view>

#include "platform/image.h"

namespace quern {

// The picture of a JPEG file's bytes at full size. Raises "JPEG error: ..." with the
// decoder's own text when the data is not a JPEG picture, is damaged, or ends before the picture
// does; a picture beyond the picture caps raises a message naming `source`.
ColorImage DecodeJPEG(std::string_view bytes, std::string_view source = {});

}  // namespace quern
