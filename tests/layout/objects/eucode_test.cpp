/*
 * Checks EU code objects from layout text to printer commands: how keys become fields, how a
 * record becomes command bytes, and which section names make such an object. Commands loads a
 * fresh label for one set of keys and runs one record through it, so table rows share no state.
 * The key and dispatch tests inspect the loaded objects directly.
 */
#include "layout/objects/eucode.h"

#include <gtest/gtest.h>

#include "layout/kirolabel.h"
#include "layout/objects/barcode.h"
#include "layout/objects/varbarcode.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;

std::string Commands(const std::string& keys, std::string_view record) {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText("[Printer]\nDevice=NR-Test\nWidth=100\n[EU1]\nTEXT=1,40\n" + keys);
    // The cast is unchecked: it holds because [EU1] is the only object section here, so item 0 is
    // the EU code.
    return gin.EUCodeCommands(static_cast<const TKiroEUCode&>(gin.Label.Objects.Items(0)), record);
}

TEST(EUCode, LoadsKeysAndDefaults) {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText(
        "[EU1]\n"
        "[EU2]\nHorizontal=3\nVertical=4\nBarcode=3\nNarrowBarWidth=04\nSegmentWidth=x9\n"
        "TEXT=2,3\nValueType=N\nRotate=90\n"
        "[EU3]\nValueType=\n");
    ASSERT_EQ(gin.Label.Objects.Count(), 3);
    const auto& d = static_cast<const TKiroEUCode&>(gin.Label.Objects.Items(0));
    EXPECT_EQ(d.TypeCode, "01");
    EXPECT_EQ(d.NarrowBarWidth, "06");
    EXPECT_EQ(d.SegmentWidth, "06");
    EXPECT_EQ(d.ValueType, 'C');
    EXPECT_EQ(d.Value.source, ".");

    const auto& s = static_cast<const TKiroEUCode&>(gin.Label.Objects.Items(1));
    EXPECT_EQ(s.Horizontal, 3.0);
    EXPECT_EQ(s.Vertical, 4.0);
    EXPECT_EQ(s.TypeCode, "3");
    EXPECT_EQ(s.NarrowBarWidth, "04");
    EXPECT_EQ(s.SegmentWidth, "x9");
    // A dot is appended to the TEXT value as loaded, which is why a section without TEXT holds
    // just ".".
    EXPECT_EQ(s.Value.source, "2,3.");
    EXPECT_EQ(s.ValueType, 'N');
    EXPECT_EQ(s.Rotate, 0);

    EXPECT_EQ(static_cast<const TKiroEUCode&>(gin.Label.Objects.Items(2)).ValueType, 'C');
}

TEST(EUCode, Commands) {
    struct Case {
        const char* what;
        std::string keys;
        std::string record;
        std::string want;  // empty: nothing printed
    };
    // Both positions default to 0 mm; H is sent with 2 added and V with 1. At 8 dots/mm, 10 mm and
    // 5 mm give 80 + 2 = 82 and 40 + 1 = 41.
    const std::string at = "<ESC>%0<ESC>H0002<ESC>V0001";
    const Case cases[] = {
        {"defaults", "", "0112345678901", at + "<ESC>EU0106060112345678901"},
        {"rotation is never read", "Rotate=90\n", "12", at + "<ESC>EU01060612"},
        {"type code not padded", "Barcode=3\n", "12",
         at + "<ESC>EU30606"
              "12"},
        {"parameters as written", "NarrowBarWidth=4\nSegmentWidth=abc\n", "12",
         at + "<ESC>EU014abc12"},
        {"blanks kept", "", "  12 ", at + "<ESC>EU010606  12 "},
        {"position", "Horizontal=10\nVertical=5\n", "12",
         "<ESC>%0<ESC>H0082<ESC>V0041<ESC>EU01060612"},
        {"blank value prints nothing", "", " \t ", ""},
        {"empty value prints nothing", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(c.want.empty() ? "" : Bytes(c.want), Commands(c.keys, c.record));
    }
}

// "EU" names an EU code and any other "E" a variable-ratio barcode; names are case-sensitive.
TEST(EUCode, SectionDispatch) {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText("[EU1]\n[Eu1]\n[E1]\n[e1]\n[EUROPE]\n[eu2]\n[B1]\n");
    const TKiroObjList& objects = gin.Label.Objects;
    // Seven sections give five objects, as [e1] and [eu2] make none. Stopping on a wrong count
    // also keeps want[i] below within its five rows.
    ASSERT_EQ(objects.Count(), 5);
    const std::pair<const char*, ObjectKind> want[] = {
        {"EU1", ObjectKind::EUCode},    {"Eu1", ObjectKind::VarBarCode},
        {"E1", ObjectKind::VarBarCode}, {"EUROPE", ObjectKind::EUCode},
        {"B1", ObjectKind::Barcode},
    };
    for (int i = 0; i < objects.Count(); ++i) {
        SCOPED_TRACE(want[i].first);
        EXPECT_EQ(objects.Items(i).Name, want[i].first);
        EXPECT_EQ(objects.Items(i).Kind, want[i].second);
    }
}

}  // namespace
}  // namespace quern
