// What several object kinds read or send alike: a one-letter key, the position in dots,
// and the direction, position and pitch commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/writer.h"

namespace quern {

class TKiroGIN;
class TKiroIniFile;
class TKiroObject;

// The first byte of the key's value; `def` when the key is absent or its value empty.
char ReadLetter(const TKiroIniFile& ini, const std::string& section, std::string_view key,
                char def);

// An object's position in dots: h from the horizontal rule (offset and the added 1
// included), v from the plain rule. Each kind adds its own increments when it sends them.
struct DotPosition {
    std::int64_t h = 0;
    std::int64_t v = 0;
};
DotPosition PositionDots(const TKiroGIN& gin, const TKiroObject& object);

}  // namespace quern
