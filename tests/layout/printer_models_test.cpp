/*
 * Compares the header sent before a job with the bytes expected for a given layout and resolution,
 * and checks what loading a layout leaves behind. Loading the text reads the [Printer] section and
 * the model sections, which together settle the traits and the offset; JobHeader then gives the
 * model headers followed by the common one. Expected commands are spelled with tags such as <ESC>,
 * which Bytes turns into control bytes just before the comparison. Rows use a new builder, so no
 * model setting carries over to the next.
 */
#include "layout/printer_models.h"

#include <gtest/gtest.h>

#include "layout/label_commands.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;

// An NR-family printer, label 100 mm wide and 50 mm high: 800 x 400 dots at 8 dots/mm.
const std::string kNRPrinter = "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=50\n";
// A printer of neither family whose name does not end in "e".
const std::string kPlainPrinter = "[Printer]\nDevice=LP-1\nWidth=50\nHeight=30\n";

// An NR section sends five commands, each wrapped in its own ESC A and ESC Z, whereas the NS and
// NU headers below put theirs into a single pair.
const std::string kNRDefaults =
    "<ESC>A<ESC>CP1<ESC>Z<ESC>A<ESC>CI2<ESC>Z<ESC>A<ESC>CE0<ESC>Z"
    "<ESC>A<ESC>CD200,3300<ESC>Z<ESC>A<ESC>CB+19<ESC>Z";
// PO3 carries the pitch offset and PO2 the tear offset, with the texts +20 and +00 when the keys
// are absent.
const std::string kNSDefaults = "<ESC>A<ESC>PO3+20<ESC>YE0<ESC>IG1<ESC>PH0<ESC>PO2+00<ESC>Z";
// No PC20 or PC21 here: NU pitch and tear offsets are sent once the layout sets them. PC8 carries
// the darkness letter, B by default, while values such as b, BB or D leave the command out.
const std::string kNUDefaults = "<ESC>A<ESC>PC10,1<ESC>PC1,0<ESC>PC4,0<ESC>PC8,B<ESC>Z";
// The common header of kNRPrinter (and of any NR- or NU-family label of that size).
const std::string kFamilyCommon = "<ESC>A<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A104000800<ESC>Z";
// Against the common header above, this one has the origin command A3 but neither darkness (#E)
// nor label size (A1).
const std::string kPlainCommon = "<ESC>A<ESC>AR<ESC>A3H0001V0001<ESC>CS3<ESC>Z";

std::string NRWith(const std::string& keys) {
    return "[NR20]\n" + keys + "\n";
}
// kNRDefaults without its last command, so that rows about PitchOffset can append their own CB.
const std::string kNRHeadTail =
    "<ESC>A<ESC>CP1<ESC>Z<ESC>A<ESC>CI2<ESC>Z<ESC>A<ESC>CE0<ESC>Z<ESC>A<ESC>CD200,3300<ESC>Z";

// The NR header precedes the NU header even when [nu28] stands first in the file. Of two NR
// sections only one is used: NR41 wins over NR20, so its SensorType 7 is sent and the PrintMode 5
// of NR20 is ignored.
TEST(JobHeader, ModelSectionsAndCommonHeader) {
    struct Case {
        const char* what;
        std::string layout;
        int dpi;  // 0: the default 203
        std::string want;
    };
    // Longer than the 255 bytes an NS text may have; the row using it expects the last 45 to be
    // dropped.
    const std::string x300(300, 'x');
    // The size command holds height, then width, in dots with four digits each: 50 mm and 100 mm
    // at 8 dots/mm give 0400 and 0800. EX0 depends on the rounded height reaching 178 mm in dots:
    // 177.9 * 8 = 1423.2 rounds to 1423, below 1424, and gets none, while 177.96 * 12 = 2135.52
    // rounds to 2136 and gets it. NR pitch offsets are numbers given a sign, 0 becoming +0, but NS
    // and NU send the text as written.
    const Case cases[] = {
        // Model sections.
        {"no model section: the common header alone", kNRPrinter, 0, kFamilyCommon},
        {"NR section with all defaults", kNRPrinter + "[NR20]\n", 0, kNRDefaults + kFamilyCommon},
        {"NS section with all defaults; the NS flag keeps the label width",
         "[Printer]\nDevice=LP-1\nWidth=100\nHeight=50\n[NS40]\n", 0,
         kNSDefaults + "<ESC>A<ESC>AR<ESC>A3H0001V0001<ESC>CS3<ESC>A104000800<ESC>Z"},
        {"NU section with all defaults makes an NU-family label",
         "[Printer]\nDevice=LP-1\nWidth=100\nHeight=50\n[NU48]\n", 0, kNUDefaults + kFamilyCommon},
        {"NR41 replaces NR20 whatever their order in the file",
         kNRPrinter + "[NR41]\nSensorType=7\n[NR20]\nPrintMode=5\n", 0,
         "<ESC>A<ESC>CP1<ESC>Z<ESC>A<ESC>CI7<ESC>Z<ESC>A<ESC>CE0<ESC>Z<ESC>A<ESC>CD200,3300<ESC>Z"
         "<ESC>A<ESC>CB+19<ESC>Z" +
             kFamilyCommon},
        {"NR header before NU header, both before the common header",
         kNRPrinter + "[nu28]\n[NR40]\n", 0, kNRDefaults + kNUDefaults + kFamilyCommon},
        {"NR numbers: padded darkness and adjustment, negative back feed",
         kNRPrinter + "[NR28]\nPrintMode=0\nSensorType=$A\nBackFeed=-3\nPrintDarkness=7\n"
                      "MediaAdjustment=12\nPitchOffset=12345\nHeadOffset=1.5\nClearMemory=1\n",
         0,
         "<ESC>A<ESC>CP0<ESC>Z<ESC>A<ESC>CI10<ESC>Z<ESC>A<ESC>CE-3<ESC>Z<ESC>A<ESC>CD007,0012<ESC>Z"
         "<ESC>A<ESC>CB+12345<ESC>Z" +
             kFamilyCommon},
        {"NR PitchOffset -5", kNRPrinter + NRWith("PitchOffset=-5"), 0,
         kNRHeadTail + "<ESC>A<ESC>CB-5<ESC>Z" + kFamilyCommon},
        {"NR PitchOffset 0", kNRPrinter + NRWith("PitchOffset=0"), 0,
         kNRHeadTail + "<ESC>A<ESC>CB+0<ESC>Z" + kFamilyCommon},
        {"NR PitchOffset at the 32-bit minimum keeps its digits",
         kNRPrinter + NRWith("PitchOffset=-2147483648"), 0,
         kNRHeadTail + "<ESC>A<ESC>CB-2147483648<ESC>Z" + kFamilyCommon},
        {"NR HeadOffset and ClearMemory are kept but never sent",
         kNRPrinter + NRWith("HeadOffset=1.25\nClearMemory=1"), 0, kNRDefaults + kFamilyCommon},
        {"NR invalid number takes the default", kNRPrinter + NRWith("PitchOffset=1F"), 0,
         kNRDefaults + kFamilyCommon},
        {"NU PrintDarkness b sends no darkness", kNRPrinter + "[NU42]\nPrintDarkness=b\n", 0,
         "<ESC>A<ESC>PC10,1<ESC>PC1,0<ESC>PC4,0<ESC>Z" + kFamilyCommon},
        {"NU PrintDarkness BB sends no darkness", kNRPrinter + "[NU42]\nPrintDarkness=BB\n", 0,
         "<ESC>A<ESC>PC10,1<ESC>PC1,0<ESC>PC4,0<ESC>Z" + kFamilyCommon},
        {"NU pitch first and tear offset last, texts as written",
         kNRPrinter + "[NU48]\nPitchOffset=+05\nTearOffset=-02\nSensorType=0\nPrintType=1\n"
                      "PrintMode=2\n",
         0,
         "<ESC>A<ESC>PC20,+05<ESC>PC10,0<ESC>PC1,1<ESC>PC4,2<ESC>PC8,B<ESC>PC21,-02<ESC>Z" +
             kFamilyCommon},
        {"NS texts as written, in command order",
         kNRPrinter + "[NS41]\nPrintType=2\nPitchOffset=-10\nTearOffset=+05\nSensorType=0\n"
                      "LabelSelect=1\nPrintDarkness=E\n",
         0, "<ESC>A<ESC>PO3-10<ESC>YE1<ESC>IG0<ESC>PH2<ESC>PO2+05<ESC>Z" + kFamilyCommon},
        {"NS text longer than 255 bytes is cut", kNRPrinter + "[NS42v]\nPitchOffset=" + x300 + "\n",
         0,
         "<ESC>A<ESC>PO3" + x300.substr(0, 255) + "<ESC>YE0<ESC>IG1<ESC>PH0<ESC>PO2+00<ESC>Z" +
             kFamilyCommon},
        {"KSeries changes nothing",
         kNRPrinter + "[KSeries]\nDarkNessRange=C\nSensorType=0\nPrintType=1\nPrintMode=1\n"
                      "PitchOffsetType=1\n",
         0, kFamilyCommon},
        {"the darkness command keeps B whatever the model sections name",
         kNRPrinter + "[NS40]\nPrintDarkness=E\n[NU48]\nPrintDarkness=D\n", 0,
         kNSDefaults + "<ESC>A<ESC>PC10,1<ESC>PC1,0<ESC>PC4,0<ESC>Z" + kFamilyCommon},

        // Common header.
        {"neither family: origin command, no darkness, no size", kPlainPrinter, 0, kPlainCommon},
        {"neither family, name ends in e: size with the full print width",
         "[Printer]\nDevice=LP-1e\nWidth=50\nHeight=30\n", 0,
         "<ESC>A<ESC>AR<ESC>A3H0001V0001<ESC>CS3<ESC>A102400832<ESC>Z"},
        {"name ending in upper-case E gives no size", "[Printer]\nDevice=LP-1E\nHeight=30\n", 0,
         kPlainCommon},
        {"name with 904 ending in e at 12 dots/mm", "[Printer]\nDevice=LP904e\nHeight=30\n", 300,
         "<ESC>A<ESC>AR<ESC>A3H0001V0001<ESC>CS3<ESC>A103601984<ESC>Z"},
        {"Speed and DarkNess texts as written",
         "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=50\nSpeed=10\nDarkNess=+5\n", 0,
         "<ESC>A<ESC>AR<ESC>CS10<ESC>#E+5B<ESC>A104000800<ESC>Z"},
        {"178 mm at 8 dots/mm", "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=178\n", 0,
         "<ESC>A<ESC>EX0<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A114240800<ESC>Z"},
        {"177.9 mm at 8 dots/mm", "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=177.9\n", 0,
         "<ESC>A<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A114230800<ESC>Z"},
        {"178 mm at 12 dots/mm", "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=178\n", 300,
         "<ESC>A<ESC>EX0<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A121361200<ESC>Z"},
        {"177.9 mm at 12 dots/mm", "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=177.9\n", 300,
         "<ESC>A<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A121351200<ESC>Z"},
        {"177.96 mm at 12 dots/mm rounds to 2136 dots, which counts",
         "[Printer]\nDevice=NR-Test\nWidth=100\nHeight=177.96\n", 300,
         "<ESC>A<ESC>EX0<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A121361200<ESC>Z"},
        {"ZeroSlash 0", kNRPrinter + "ZeroSlash=0\n", 0,
         "<ESC>A<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A104000800<ESC>W0<ESC>Z"},
        {"ZeroSlash 12", kNRPrinter + "ZeroSlash=12\n", 0,
         "<ESC>A<ESC>AR<ESC>CS3<ESC>#E3B<ESC>A104000800<ESC>W12<ESC>Z"},
        {"ZeroSlash -1 sends nothing", kNRPrinter + "ZeroSlash=-1\n", 0, kFamilyCommon},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        LabelEnvironment env;
        // The resolution goes into env before the builder is constructed with it; 300 is the value
        // behind the 12 dots/mm rows.
        env.dpi = c.dpi;
        LabelCommandBuilder builder(env);
        builder.layout.LoadFromText(c.layout);
        EXPECT_BYTES(Bytes(c.want), builder.JobHeader());
    }
}

TEST(JobHeader, ModelSectionsSetTheFamilyBeforeTheOffset) {
    // A 50 mm label on a printer of neither family at 8 dots/mm: the label is moved to the
    // right edge of the 104 mm print width unless a model section names the family.
    struct Case {
        const char* what;
        std::string sections;
        bool darkness, labelSize, clearsMemory, leftAligned;
        std::int32_t offset, widthDots;
    };
    // 104 mm is 832 dots and 50 mm is 400, so right alignment gives the offset 832 - 400 = 432
    // with the full width of 832; left alignment gives 0 and 400. NR and NU set all four flags, NS
    // only label size and left alignment. KSeries leaves flags and offset alone and does not undo
    // what NS set.
    const Case cases[] = {
        /* 0*/ {"no model section", "", false, false, false, false, 432, 832},
        /* 1*/ {"NR section", "[NR40]\n", true, true, true, true, 0, 400},
        /* 2*/ {"NU section", "[NU28]\n", true, true, true, true, 0, 400},
        /* 3*/ {"NS section", "[NS48v]\n", false, true, false, true, 0, 400},
        /* 4*/
        {"KSeries section is read after the offset", "[KSeries]\n", false, false, false, false, 432,
         832},
        /* 5*/
        {"NS and KSeries: what either asks", "[NS40]\n[KSeries]\n", false, true, false, true, 0,
         400},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        LabelCommandBuilder builder(LabelEnvironment{});
        // [I1] adds one real object, so the count below can tell it from the model sections.
        // kPlainPrinter is used because its name alone sets none of the flags.
        builder.layout.LoadFromText(kPlainPrinter + c.sections + "[I1]\n");
        const LabelLayout& l = builder.layout;
        EXPECT_EQ(l.traits.sendsDarkness, c.darkness);
        EXPECT_EQ(l.traits.sendsLabelSize, c.labelSize);
        EXPECT_EQ(l.traits.clearsMemory, c.clearsMemory);
        EXPECT_EQ(l.traits.leftAligned, c.leftAligned);
        EXPECT_EQ(l.horizontalOffsetDots, c.offset);
        EXPECT_EQ(l.widthDots, c.widthDots);
        // Model sections never become label objects.
        EXPECT_EQ(l.objects.Count(), 1);
    }
}

// The order is NS, then KSeries, then NU, not the order in the file: a later series overrides an
// earlier one, which is why NU gives D even when [NS40] follows it. A series that is present
// counts with its default letter too: C for NS, A for KSeries, B for NU. NR names none, so the
// result stays empty.
TEST(JobHeader, ModelDarknessRangeTakesTheLastSeriesPresent) {
    struct Case {
        const char* what;
        std::string sections;
        std::string want;
    };
    const Case cases[] = {
        {"no model section", "", ""},
        {"NR only: no letter", "[NR20]\n", ""},
        {"NS default", "[NS40]\n", "C"},
        {"KSeries default replaces NS", "[NS40]\n[KSeries]\n", "A"},
        {"NU default replaces both", "[NS40]\n[KSeries]\n[NU48]\n", "B"},
        {"NU before NS in the file still wins", "[NU48]\nPrintDarkness=D\n[NS40]\n", "D"},
        {"KSeries alone", "[KSeries]\nDarkNessRange=E\n", "E"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        LabelCommandBuilder builder(LabelEnvironment{});
        builder.layout.LoadFromText(kNRPrinter + c.sections);
        // This letter is apart from the one in the common header, where an earlier row expects B
        // even with E and D set in the model sections.
        EXPECT_EQ(ModelDarknessRange(builder.layout.models), c.want);
    }
}

}  // namespace
}  // namespace quern
