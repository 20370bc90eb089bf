#include "layout/objects/varbarcode.h"

#include <gtest/gtest.h>

#include "layout/kirolabel.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;

std::string Commands(const std::string& keys, std::string_view record,
                     const std::string& printer = "Device=NR-Test\nWidth=100\n") {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText("[Printer]\n" + printer + "[E1]\nTEXT=1,40\n" + keys);
    return gin.VarBarCodeCommands(static_cast<const TKiroVarBarCode&>(gin.Label.Objects.Items(0)),
                                  record);
}

TEST(VarBarCode, LoadsKeysAndDefaults) {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText(
        "[E1]\n"
        "[E2]\nHorizontal=3\nVertical=4\nBARCODE=3x\nSpace=5\nHEIGHT=7.5\nRotate=90\nTEXT=1,2\n"
        "ValueType=U\nNarrowSpace=11\nWideSpace=22\nNarrowBar=33\nWideBar=44\n"
        "[E3]\nBARCODE=\nValueType=\n");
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

    const auto& e = static_cast<const TKiroVarBarCode&>(gin.Label.Objects.Items(2));
    EXPECT_EQ(e.BarcodeType, '1');
    EXPECT_EQ(e.ValueType, 'C');
}

TEST(VarBarCode, Commands) {
    struct Case {
        const char* what;
        std::string keys;
        std::string record;
        std::string want;
    };
    const std::string at = "<ESC>%0<ESC>H0001<ESC>V0000";
    const std::string widths = "<ESC>BT101020102<CR><LF>";
    const Case cases[] = {
        {"defaults", "", "AB", at + widths + "<ESC>BW02080*AB*"},
        {"stars already there", "", "*AB*", at + widths + "<ESC>BW02080*AB*"},
        {"trailing star only", "", "AB*", at + widths + "<ESC>BW02080*AB*"},
        {"empty value still sends the command", "", "", at + widths + "<ESC>BW02080*"},
        {"other type unchanged", "BARCODE=3\n", "AB",
         at + "<ESC>BT301020102<CR><LF><ESC>BW02080AB"},
        {"wide widths not cut", "NarrowBar=12\nWideBar=123\n", "AB",
         at + "<ESC>BT1010212123<CR><LF><ESC>BW02080*AB*"},
        {"space, height, rotation as read", "Space=7\nHEIGHT=12.5\nRotate=90\n", "AB",
         "<ESC>%90<ESC>H0001<ESC>V0000" + widths + "<ESC>BW07100*AB*"},
        {"position without the added 1", "Horizontal=10\nVertical=5\n", "AB",
         "<ESC>%0<ESC>H0081<ESC>V0040" + widths + "<ESC>BW02080*AB*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(Bytes(c.want), Commands(c.keys, c.record));
    }
}

TEST(VarBarCode, HorizontalOffsetApplies) {
    // A printer outside the NR and NU families: offset 832 - 400 = 432 at 8 dots/mm.
    EXPECT_BYTES(Bytes("<ESC>%0<ESC>H0513<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"),
                 Commands("Horizontal=10\n", "AB", "Device=Other\nWidth=50\n"));
}

}  // namespace
}  // namespace quern
