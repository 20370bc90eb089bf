// A label loaded from layout text, for the object generator tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "layout/kirolabel.h"
#include "platform/error.h"
#include "support/bytes.h"

namespace quern::test {

inline constexpr const char* kNRPrinter = "Device=NR-Test\n";

// A label whose [Printer] section holds `printerKeys` (by default an NR-family printer: no
// horizontal offset, 8 dots/mm unless env says otherwise), followed by the object sections.
inline std::unique_ptr<TKiroGIN> LoadLabel(std::string_view objects,
                                           std::string_view printerKeys = kNRPrinter,
                                           LabelEnvironment env = {}) {
    auto gin = std::make_unique<TKiroGIN>(std::move(env));
    gin->Label.LoadFromText("[Printer]\n" + std::string(printerKeys) + std::string(objects));
    return gin;
}

// The commands of the label's objects for one record: the label body without its ESC "A".
inline std::string ObjectCommands(const TKiroGIN& gin, std::string_view record) {
    return gin.LabelBody(record).substr(2);
}

// The message of the error that building the label raises, or "(no error)".
inline std::string ErrorOf(const TKiroGIN& gin, std::string_view record) {
    try {
        gin.LabelBody(record);
    } catch (const QuernError& e) {
        return e.what();
    }
    return "(no error)";
}

// One row of a generator table: object sections, a record, and the commands they must give.
struct CommandCase {
    const char* what;
    const char* sections;
    std::string record;
    std::string want;
    const char* printerKeys = kNRPrinter;
};

inline void ExpectCommands(std::span<const CommandCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.sections, c.printerKeys);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }
}

}  // namespace quern::test
