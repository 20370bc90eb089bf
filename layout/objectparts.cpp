#include "layout/objectparts.h"

#include "fields/numtext.h"
#include "layout/kirolabel.h"

namespace quern {

char ReadLetter(const TKiroIniFile& ini, const std::string& section, std::string_view key,
                char def) {
    const std::string value = ini.ReadString(section, key, std::string(1, def));
    return value.empty() ? def : value[0];
}

DotPosition PositionDots(const TKiroGIN& gin, const TKiroObject& object) {
    return {gin.HorizontalDots(gin.Label.HorizontalOffset, object.Horizontal),
            gin.Label.Dots(object.Vertical)};
}

void AppendDirection(std::string& out, std::int32_t code) {
    out += {ESC, '%'};
    out += IntText(code);
}

void AppendPosition(std::string& out, std::int64_t h, std::int64_t v) {
    out += {ESC, 'H'};
    AppendPadded(out, h, 4);
    out += {ESC, 'V'};
    AppendPadded(out, v, 4);
}

void AppendPitch(std::string& out, std::int32_t pitch) {
    out += {ESC, 'P'};
    AppendPadded(out, pitch, 2);
}

}  // namespace quern
