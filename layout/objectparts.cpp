/*
 * Holds the small helpers that several object kinds share for reading a one-letter key and for
 * turning a position into dots.
 */
#include "layout/objectparts.h"

#include "fields/numtext.h"
#include "layout/kirolabel.h"

namespace quern {

char ReadLetter(const TKiroIniFile& ini, const std::string& section, std::string_view key,
                char def) {
    const std::string value = ini.ReadString(section, key, std::string(1, def));
    // Without this test a key present but empty would yield a null character instead of the
    // default.
    return value.empty() ? def : value[0];
}

DotPosition PositionDots(const TKiroGIN& gin, const TKiroObject& object) {
    return {gin.HorizontalDots(gin.Label.HorizontalOffset, object.Horizontal),
            gin.Label.Dots(object.Vertical)};
}

}  // namespace quern
