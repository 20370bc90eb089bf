// Host fonts: finding a face, measuring and drawing text into a 1-bit image.
#pragma once

namespace quern {

class FontEngine {
  public:
    FontEngine() = default;
};

}  // namespace quern
