/*
 * Renders DataBarCode sections through ExpectCommands under the name EU1, pairing layout keys and
 * a record with the exact command bytes. The rows go from defaults, through keys that change the
 * parameters or the value, to values that must give no output at all, not even the position
 * commands.
 */
#include "objects/data_bar_code.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern {
namespace {

TEST(DataBarCode, Commands) {
    // The digits after EU are type, narrow bar width and segment width, joined without separators
    // and then followed by the value: 01, 4, abc and 12 give 014abc12. TEXT counts from 1, so 2,3
    // takes 123 out of 012345.
    const test::ObjectCase cases[] = {
        {"defaults", "TEXT=1,20\n", "0112345678901",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU0106060112345678901"},
        {"no TEXT key: NO DATA", "", "12", "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU010606NO DATA"},
        {"TEXT takes its start and length", "TEXT=2,3\n", "012345",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU010606123"},
        {"rotation is never read", "Rotate=90\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU01060612"},
        {"type code not padded", "Barcode=3\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU3060612"},
        {"parameters as written", "NarrowBarWidth=4\nSegmentWidth=abc\nTEXT=1,9\n", "12",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU014abc12"},
        {"value type applies", "ValueType=N\nTEXT=1,9\n", "0012",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU01060612"},
        {"no ValueType: the value as composed", "TEXT=1,9\n", " 0aB ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU010606 0aB "},
        {"an empty ValueType is the default", "ValueType=\nTEXT=1,9\n", " 0aB ",
         "<ESC>%0<ESC>H0002<ESC>V0001<ESC>EU010606 0aB "},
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
