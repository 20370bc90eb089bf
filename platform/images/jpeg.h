// JPEG decoding through libjpeg: full size, to 24-bit colour. Nothing is encoded to JPEG.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/images/image.h"

namespace quern {

// The picture of a JPEG file's bytes at full size. Raises "JPEG error: ..." with the
// decoder's own text when the data is not a JPEG picture, is damaged, or ends before the picture
// does; a picture beyond the picture caps raises a message naming `source`.
ColorImage DecodeJPEG(std::string_view bytes, std::string_view source = {});

// The width and height of a JPEG picture from its header alone, nothing decoded; raises as
// DecodeJPEG does for a header it cannot read and for a size beyond the caps.
std::pair<std::int64_t, std::int64_t> JPEGSize(std::string_view bytes,
                                               std::string_view source = {});

}  // namespace quern
