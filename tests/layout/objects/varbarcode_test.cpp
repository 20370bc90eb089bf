/*
 * Checks that [E1]-style sections load into TKiroVarBarCode with the right defaults, and that
 * VarBarCodeCommands turns them into a BT command with the bar widths and a BW command with the
 * data. The first test reads the loaded fields directly; the second compares complete command
 * texts.
 */
#include "layout/objects/varbarcode.h"

#include <gtest/gtest.h>

#include "layout/kirolabel.h"
#include "support/objects.h"

namespace quern {
namespace {

TEST(VarBarCode, LoadsKeysAndDefaults) {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText(
        "[E1]\n"
        "[E2]\nHorizontal=3\nVertical=4\nBARCODE=3x\nSpace=5\nHEIGHT=7.5\nRotate=90\nTEXT=1,2\n"
        "ValueType=U\nNarrowSpace=11\nWideSpace=22\nNarrowBar=33\nWideBar=44\n"
        "[E3]\nBARCODE=\nValueType=\n");
    // Stops the test on a wrong count, because the items at 0 to 2 are read and cast below without
    // any further check.
    ASSERT_EQ(gin.Label.Objects.Count(), 3);
    const auto& d = static_cast<const TKiroVarBarCode&>(gin.Label.Objects.Items(0));
    EXPECT_EQ(d.BarcodeType, '1');
    EXPECT_EQ(d.ValueType, 'C');
    EXPECT_EQ(d.SpaceValue, 2);
    EXPECT_EQ(d.Height, 10.0);
    EXPECT_EQ(d.Rotate, 0);
    EXPECT_EQ(d.NarrowSpace, 1);
    EXPECT_EQ(d.WideSpace, 2);
    EXPECT_EQ(d.NarrowBar, 1);
    EXPECT_EQ(d.WideBar, 2);
    // The stored source is the TEXT value with a dot after it, so an absent key leaves the dot
    // alone and TEXT=1,2 gives "1,2.".
    EXPECT_EQ(d.Value.source, ".");

    const auto& s = static_cast<const TKiroVarBarCode&>(gin.Label.Objects.Items(1));
    EXPECT_EQ(s.Horizontal, 3.0);
    EXPECT_EQ(s.Vertical, 4.0);
    EXPECT_EQ(s.BarcodeType, '3');
    EXPECT_EQ(s.SpaceValue, 5);
    EXPECT_EQ(s.Height, 7.5);
    EXPECT_EQ(s.Rotate, 90);  // kept as read
    EXPECT_EQ(s.ValueType, 'U');
    EXPECT_EQ(s.NarrowSpace, 11);
    EXPECT_EQ(s.WideSpace, 22);
    EXPECT_EQ(s.NarrowBar, 33);
    EXPECT_EQ(s.WideBar, 44);
    EXPECT_EQ(s.Value.source, "1,2.");

    // Keys that are present but empty fall back to the same defaults as absent ones.
    const auto& e = static_cast<const TKiroVarBarCode&>(gin.Label.Objects.Items(2));
    EXPECT_EQ(e.BarcodeType, '1');
    EXPECT_EQ(e.ValueType, 'C');
}

TEST(VarBarCode, Commands) {
    // BT holds the type, then narrow space, wide space, narrow bar and wide bar: 1, 01, 02, 01,
    // 02. BW holds Space and the height in dots, so 12.5 mm gives 100. Type 1 adds a star only at
    // an end that lacks one, and an empty value becomes a single star. Two digits are a minimum
    // here: a wide bar of 123 is sent in full.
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
        {"wide widths not cut", "NarrowBar=12\nWideBar=123\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT1010212123<CR><LF><ESC>BW02080*AB*"},
        {"space, height, rotation as read", "Space=7\nHEIGHT=12.5\nRotate=90\nTEXT=1,9\n", "AB",
         "<ESC>%90<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW07100*AB*"},
        {"position without the added 1", "Horizontal=10\nVertical=5\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0081<ESC>V0040<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"horizontal offset", "Horizontal=10\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0513<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*",
         test::kOffsetPrinter},
    };
    for (const auto& c : cases)
        test::ExpectCommands<TKiroVarBarCode, &TKiroGIN::VarBarCodeCommands>("E1", c);
}

}  // namespace
}  // namespace quern
