#include "objects/variable_ratio_barcode.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
#include "support/objects.h"

namespace quern {
namespace {

TEST(VariableRatioBarcode, LoadsKeysAndDefaults) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText(
        "[E1]\n"
        "[E2]\nHorizontal=3\nVertical=4\nBARCODE=3x\nSpace=5\nHEIGHT=7.5\nRotate=90\nTEXT=1,2\n"
        "ValueType=U\nNarrowSpace=11\nWideSpace=22\nNarrowBar=33\nWideBar=44\n"
        "[E3]\nBARCODE=\nValueType=\n");
    ASSERT_EQ(builder.layout.objects.Count(), 3);
    const auto& d = static_cast<const VariableRatioBarcode&>(builder.layout.objects.Items(0));
    EXPECT_EQ(d.barcodeType, '1');
    EXPECT_EQ(d.valueType, 'C');
    EXPECT_EQ(d.space, 2);
    EXPECT_EQ(d.heightMm, 10.0);
    EXPECT_EQ(d.rotation.code, 0);
    EXPECT_EQ(d.narrowSpaceDots, 1);
    EXPECT_EQ(d.wideSpaceDots, 2);
    EXPECT_EQ(d.narrowBarDots, 1);
    EXPECT_EQ(d.wideBarDots, 2);
    EXPECT_EQ(d.text.source, ".");

    const auto& s = static_cast<const VariableRatioBarcode&>(builder.layout.objects.Items(1));
    EXPECT_EQ(s.horizontalMm, 3.0);
    EXPECT_EQ(s.verticalMm, 4.0);
    EXPECT_EQ(s.barcodeType, '3');
    EXPECT_EQ(s.space, 5);
    EXPECT_EQ(s.heightMm, 7.5);
    EXPECT_EQ(s.rotation.code, 90);  // kept as read
    EXPECT_EQ(s.valueType, 'U');
    EXPECT_EQ(s.narrowSpaceDots, 11);
    EXPECT_EQ(s.wideSpaceDots, 22);
    EXPECT_EQ(s.narrowBarDots, 33);
    EXPECT_EQ(s.wideBarDots, 44);
    EXPECT_EQ(s.text.source, "1,2.");

    const auto& e = static_cast<const VariableRatioBarcode&>(builder.layout.objects.Items(2));
    EXPECT_EQ(e.barcodeType, '1');
    EXPECT_EQ(e.valueType, 'C');
}

TEST(VariableRatioBarcode, Commands) {
    const test::ObjectCase cases[] = {
        {"defaults", "TEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"stars already there", "TEXT=1,9\n", "*AB*",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"trailing star only", "TEXT=1,9\n", "AB*",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"an empty value still sends the command", "TEXT=1,9\n", "",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*"},
        {"other type unchanged", "BARCODE=3\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT301020102<CR><LF><ESC>BW02080AB"},
        {"a wide bar of 123 does not fit its two-digit field: refused",
         "NarrowBar=12\nWideBar=123\nTEXT=1,9\n", "AB", "refused: BT 的值 123"},
        {"space, height, rotation as read", "Space=7\nHEIGHT=12.5\nRotate=90\nTEXT=1,9\n", "AB",
         "<ESC>%90<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW07100*AB*"},
        {"position without the added 1", "Horizontal=10\nVertical=5\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0081<ESC>V0040<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"horizontal offset", "Horizontal=10\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0513<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*",
         test::kOffsetPrinter},
    };
    for (const auto& c : cases)
        test::ExpectCommands<VariableRatioBarcode>("E1", c);
}

}  // namespace
}  // namespace quern
