/*
 * Checks the command string of a VariableRatioBarcode object, run as section E1 against one table
 * of layout keys and records. The BT command carries the type and four bar widths, the BW command
 * the space, the height and the value. The rows cover defaults, the stars put around a type 1
 * value, field limits and position.
 */
#include "objects/variable_ratio_barcode.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern {
namespace {

TEST(VariableRatioBarcode, Commands) {
    // Type 1 gets a star only at an end that lacks one: AB* gains just the leading star, and an
    // empty value ends up as a single star serving both ends. Type 3 is sent as it is. The default
    // BT101020102 reads as type 1, then 01, 02, 01, 02 in the order narrow space, wide space,
    // narrow bar, wide bar. Heights are in mm, so 12.5 is sent as 100 dots. Horizontally 10 mm
    // gives 80 dots plus 1, and the offset printer adds 432, making 513.
    const test::ObjectCase cases[] = {
        {"defaults", "TEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"stars already there", "TEXT=1,9\n", "*AB*",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"trailing star only", "TEXT=1,9\n", "AB*",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"an empty value still sends the command", "TEXT=1,9\n", "",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*"},
        {"no TEXT key: NO DATA", "", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*NO DATA*"},
        {"TEXT takes its start and length", "TEXT=2,2\n", "ABCD",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*BC*"},
        {"other type unchanged", "BARCODE=3\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT301020102<CR><LF><ESC>BW02080AB"},
        {"BARCODE takes its first letter", "BARCODE=3x\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT301020102<CR><LF><ESC>BW02080AB"},
        {"an empty BARCODE is the default", "BARCODE=\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"narrow space, wide space, narrow bar, wide bar",
         "NarrowSpace=11\nWideSpace=22\nNarrowBar=33\nWideBar=44\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT111223344<CR><LF><ESC>BW02080*AB*"},
        {"a wide bar of 123 does not fit its two-digit field: refused",
         "NarrowBar=12\nWideBar=123\nTEXT=1,9\n", "AB", "refused: BT 的值 123"},
        {"space, height, rotation as read", "Space=7\nHEIGHT=12.5\nRotate=90\nTEXT=1,9\n", "AB",
         "<ESC>%90<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW07100*AB*"},
        {"value type applies", "ValueType=U\nTEXT=1,9\n", "ab",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"no ValueType: the value as composed", "TEXT=1,9\n", " 0aB ",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080* 0aB *"},
        {"an empty ValueType is the default", "ValueType=\nTEXT=1,9\n", " 0aB ",
         "<ESC>%0<ESC>H0001<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080* 0aB *"},
        {"position without the added 1", "Horizontal=10\nVertical=5\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0081<ESC>V0040<ESC>BT101020102<CR><LF><ESC>BW02080*AB*"},
        {"horizontal offset", "Horizontal=10\nTEXT=1,9\n", "AB",
         "<ESC>%0<ESC>H0513<ESC>V0000<ESC>BT101020102<CR><LF><ESC>BW02080*AB*",
         test::kOffsetPrinter},
    };
    // ExpectCommands takes the row's own printer section when one is given, as in the last row.
    for (const auto& c : cases)
        test::ExpectCommands<VariableRatioBarcode>("E1", c);
}

}  // namespace
}  // namespace quern
