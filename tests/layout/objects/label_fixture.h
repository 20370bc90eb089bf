// A label loaded from layout text, for the object generator tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "layout/kirolabel.h"

namespace quern::test {

// A label whose [Printer] section holds `printerKeys` (by default an NR-family printer: no
// horizontal offset, 8 dots/mm unless env says otherwise), followed by the object sections.
inline std::unique_ptr<TKiroGIN> LoadLabel(std::string_view objects,
                                           std::string_view printerKeys = "Device=NR-Test\n",
                                           LabelEnvironment env = {}) {
    auto gin = std::make_unique<TKiroGIN>(std::move(env));
    gin->Label.LoadFromText("[Printer]\n" + std::string(printerKeys) + std::string(objects));
    return gin;
}

// The commands of the label's objects for one record: the label body without its ESC "A".
inline std::string ObjectCommands(const TKiroGIN& gin, std::string_view record) {
    return gin.LabelBody(record).substr(2);
}

}  // namespace quern::test
