#include "objects/data_bar_code.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
#include "support/objects.h"

namespace quern {
namespace {

TEST(DataBarCode, LoadsKeysAndDefaults) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText(
        "[EU1]\n"
        "[EU2]\nHorizontal=3\nVertical=4\nBarcode=3\nNarrowBarWidth=04\nSegmentWidth=x9\n"
        "TEXT=2,3\nValueType=N\nRotate=90\n"
        "[EU3]\nValueType=\n");
    ASSERT_EQ(builder.layout.objects.Count(), 3);
    const auto& d = static_cast<const DataBarCode&>(builder.layout.objects.Items(0));
    EXPECT_EQ(d.typeCode, "01");
    EXPECT_EQ(d.narrowBarWidth, "06");
    EXPECT_EQ(d.segmentWidth, "06");
    EXPECT_EQ(d.valueType, 'C');
    EXPECT_EQ(d.text.source, ".");

    const auto& s = static_cast<const DataBarCode&>(builder.layout.objects.Items(1));
    EXPECT_EQ(s.horizontalMm, 3.0);
    EXPECT_EQ(s.verticalMm, 4.0);
    EXPECT_EQ(s.typeCode, "3");
    EXPECT_EQ(s.narrowBarWidth, "04");
    EXPECT_EQ(s.segmentWidth, "x9");
    EXPECT_EQ(s.text.source, "2,3.");
    EXPECT_EQ(s.valueType, 'N');
    EXPECT_EQ(s.rotation.code, 0);

    EXPECT_EQ(static_cast<const DataBarCode&>(builder.layout.objects.Items(2)).valueType, 'C');
}

TEST(DataBarCode, Commands) {
    const test::ObjectCase cases[] = {
        {"defaults", "TEXT=1,20\n", "0112345678901",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU0106060112345678901"},
        {"rotation is never read", "Rotate=90\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU01060612"},
        {"type code not padded", "Barcode=3\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU3060612"},
        {"parameters as written", "NarrowBarWidth=4\nSegmentWidth=abc\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU014abc12"},
        {"blanks kept", "TEXT=1,9\n", "  12 ", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU010606  12 "},
        {"position", "Horizontal=10\nVertical=5\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0082<ESC>V0041<ESC>EU01060612"},
        {"horizontal offset", "Horizontal=10\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0514<ESC>V0001<ESC>EU01060612", test::kOffsetPrinter},
        {"blank value prints nothing", "TEXT=1,9\n", " \t ", ""},
        {"empty value prints nothing", "TEXT=1,9\n", "", ""},
    };
    for (const auto& c : cases)
        test::ExpectCommands<DataBarCode>("EU1", c);
}

}  // namespace
}  // namespace quern
