// What several object kinds read or send alike: a one-letter key, the position in dots,
// and the direction, position and pitch commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// ESC "%" and the direction code in plain decimal.
void AppendDirection(std::string& out, std::int32_t code);
// ESC "H" and ESC "V", each position in at least four digits.
void AppendPosition(std::string& out, std::int64_t h, std::int64_t v);
// ESC "P" and the character pitch in at least two digits.
void AppendPitch(std::string& out, std::int32_t pitch);

}  // namespace quern
