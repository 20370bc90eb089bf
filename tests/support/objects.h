// Test helpers for object kinds: a layout loaded from text, and the commands its first
// object gives for one record, checked against readable bytes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "layout/label_commands.h"
#include "platform/error.h"
#include "support/bytes.h"

namespace quern::test {

// A printer of the NR family: 8 dots per millimetre, horizontal offset 0.
inline constexpr std::string_view kNRPrinter = "[Printer]\nDevice=NR-Test\n";
// A printer of neither family on a label 50 mm wide: horizontal offset 832 - 400 = 432 dots.
inline constexpr std::string_view kOffsetPrinter = "[Printer]\nDevice=LP-Test\nWidth=50\n";

// Loads the layout and asks its first object for its commands; the object, which must be of class
// T.
template <typename T>
std::string FirstObjectCommands(const std::string& layout, std::string_view record) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText(layout);
    return builder.ObjectCommands(dynamic_cast<const T&>(builder.layout.objects.Items(0)), record);
}

// The message of the error that the generator raises for the record, or "(no error)".
template <typename T>
std::string CommandsError(const std::string& layout, std::string_view record) {
    try {
        FirstObjectCommands<T>(layout, record);
    } catch (const QuernError& e) {
        return e.what();
    }
    return "(no error)";
}

// One object section under a printer section, one record, and the commands it must give.
struct ObjectCase {
    const char* what;
    const char* keys;  // the object section's lines
    const char* record;
    // Readable bytes, see Bytes(); or a refusal, see CheckedRefusal().
    const char* want;
    std::string_view printer = kNRPrinter;
};

// A table row whose expectation is "refused: " and a part of a message: checks that the
// generator raises that error for the record, and says whether the row was such a row.
template <typename T>
bool CheckedRefusal(const std::string& layout, std::string_view record, std::string_view want) {
    constexpr std::string_view kRefused = "refused: ";
    if (want.substr(0, kRefused.size()) != kRefused)
        return false;
    EXPECT_THAT(CommandsError<T>(layout, record),
                ::testing::HasSubstr(std::string(want.substr(kRefused.size()))));
    return true;
}

template <typename T>
void ExpectCommands(std::string_view section, const ObjectCase& c) {
    SCOPED_TRACE(c.what);
    const std::string layout = std::string(c.printer) + "[" + std::string(section) + "]\n" + c.keys;
    if (!CheckedRefusal<T>(layout, c.record, c.want))
        EXPECT_BYTES(Bytes(c.want), (FirstObjectCommands<T>(layout, c.record)));
}

}  // namespace quern::test
