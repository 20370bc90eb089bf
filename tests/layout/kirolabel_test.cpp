/*
 * Loads short INI texts into a TKiroLabel and checks the model that comes out. The [Printer]
 * section gives the sizes in dots and the print settings, and the other sections become objects in
 * the list or settings blocks, chosen by how their names begin. The environment supplies the
 * resolution and the print system that Device is looked up in. A load that can't go on throws a
 * QuernError. The last tests cover the object list and the conversion from millimetres to dots and
 * from degrees to codes.
 */
#include "layout/kirolabel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "layout/objects/modelsettings.h"
#include "platform/error.h"
#include "support/run.h"

namespace quern {
namespace {

TEST(PrinterSection, DerivedValues) {
    // The expected values follow from the section's lines together with dpi, which is handed over
    // through the environment and not through the text.
    struct Case {
        const char* what;
        const char* printer;  // the [Printer] section's lines
        int dpi;
        double dotsPerMm;
        std::int32_t widthDots, heightDots, maxPrintWidth, offset;
    };
    // 203, 300 and 600 dpi count as 8, 12 and 24 dots per mm. Outside both families the width
    // becomes the full print width and the offset is what the label leaves free: 832 - 50 * 8 =
    // 432, or 1984 - 100 * 12 = 784 for the 904. Inside a family the label keeps its own width and
    // the offset is 0. A label of 110 mm would need 880 dots and is held to 832.
    const Case cases[] = {
        {"outside both families: the full print width", "Device=LP\nWidth=50\nHeight=30\n", 203, 8,
         832, 240, 832, 432},
        {"NR family by name keeps the label width", "Device=NR-1\nWidth=50\nHeight=30\n", 203, 8,
         400, 240, 832, 0},
        {"NU family by name", "Device=xNUx\nWidth=50\n", 203, 8, 400, 256, 832, 0},
        {"wider than the print width", "Device=LP\nWidth=110\n", 203, 8, 832, 256, 832, 0},
        {"halves round up", "Device=NR\nWidth=10.0625\nHeight=10.0625\n", 203, 8, 81, 81, 832, 0},
        {"904 at 12 dots", "Device=LP904\nWidth=100\n", 300, 12, 1984, 384, 1984, 784},
        {"an NS section keeps the label width", "Device=LP\nWidth=50\n[NS40]\n", 203, 8, 400, 256,
         832, 0},
        {"an NR section sets the family", "Device=LP\nWidth=50\n[NR20]\n", 203, 8, 400, 256, 832,
         0},
        {"defaults: 32 x 32 mm", "Device=NR\n", 203, 8, 256, 256, 832, 0},
        {"600 dpi", "Device=NR\nWidth=10\n", 600, 24, 240, 768, 2496, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelEnvironment env;
        env.dpi = c.dpi;
        TKiroLabel label(env);
        // The text may bring further sections behind [Printer]. They still affect the width, so
        // the derived values can't be final until those sections are known.
        label.LoadFromText(std::string("[Printer]\n") + c.printer);
        EXPECT_EQ(label.DotsPerMm, c.dotsPerMm);
        EXPECT_EQ(label.WidthDots, c.widthDots);
        EXPECT_EQ(label.HeightDots, c.heightDots);
        EXPECT_EQ(label.MaxPrintWidth, c.maxPrintWidth);
        EXPECT_EQ(label.HorizontalOffset, c.offset);
    }
}

TEST(PrinterSection, KeysAndDefaults) {
    // The braces matter: with empty parentheses in their place this line would declare a function.
    TKiroLabel label(LabelEnvironment{});
    // Section and key names match in any ASCII case, as [printer] and DarkNess show. DelayTime is
    // in seconds and is kept in milliseconds, so 0.25 becomes 250. Of the two semicolons only the
    // first is used.
    label.LoadFromText(
        "[printer]\nDevice=NR\nDarkNess=5\nSpeed=4\nQtyStart=3\nQtyLength=2\n"
        "QtyFixed=0\nCutter=-1\nCutMode=1\nJobSplit=10\nDelayTime=0.25\n"
        "ZeroSlash=1\nClearMemory=1\nFormat=Delimited\nDelimitedChar=;;\n");
    EXPECT_EQ(label.PrinterName, "NR");
    EXPECT_EQ(label.Darkness, "5");
    EXPECT_EQ(label.Speed, "4");
    EXPECT_EQ(label.QtyStart, 3);
    EXPECT_EQ(label.QtyLength, 2);
    EXPECT_EQ(label.QtyFixed, 0);
    EXPECT_EQ(label.Cutter, -1);
    EXPECT_EQ(label.CutMode, 1);
    EXPECT_EQ(label.JobSplit, 10);
    EXPECT_EQ(label.DelayMs, 250);
    EXPECT_EQ(label.ZeroSlash, 1);
    EXPECT_EQ(label.ClearMemory, 1);
    EXPECT_EQ(label.RecordFormat, "Delimited");
    EXPECT_EQ(label.DelimitedChar, ';');

    // An empty [Printer] section is enough to bring in the defaults; compare QtyFixed, which is 1
    // here but 0 when the section is absent.
    TKiroLabel defaults(LabelEnvironment{});
    defaults.LoadFromText("[Printer]\n");
    EXPECT_EQ(defaults.Darkness, "3");
    EXPECT_EQ(defaults.QtyFixed, 1);
    EXPECT_EQ(defaults.ZeroSlash, -1);
    EXPECT_EQ(defaults.RecordFormat, "FixedLength");
    EXPECT_EQ(defaults.DelimitedChar, ',');

    // Without a [Printer] section nothing of it is read: zeros and empty texts.
    TKiroLabel none(LabelEnvironment{});
    none.LoadFromText("[I1]\nText=1,2\n");
    EXPECT_EQ(none.DotsPerMm, 0);
    EXPECT_EQ(none.QtyFixed, 0);
    EXPECT_EQ(none.RecordFormat, "");
    EXPECT_EQ(none.Objects.Count(), 1);
}

TEST(PrinterSection, DelimiterForms) {
    struct Case {
        const char* value;
        char want;
    };
    // A lower-case 0x takes at most two hex digits, so 0x7C7 is the bar and the last 7 is dropped.
    // An upper-case 0X isn't a prefix, and the value is then its first character, 0. An empty
    // value falls back to the comma.
    const Case cases[] = {
        {"0x09", '\t'}, {"0x7C", '|'}, {"0x9", 9}, {"0x7C7", '|'},
        {";;", ';'},    {"0X09", '0'}, {"|", '|'}, {"", ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TKiroLabel label(LabelEnvironment{});
        label.LoadFromText(std::string("[Printer]\nDelimitedChar=") + c.value + "\n");
        EXPECT_EQ(label.DelimitedChar, c.want);
    }
    for (const char* bad : {"0x", "0xZZ"}) {
        SCOPED_TRACE(bad);
        TKiroLabel label(LabelEnvironment{});
        try {
            label.LoadFromText(std::string("[Printer]\nDelimitedChar=") + bad + "\n");
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            // The digits are parsed with $ in place of 0x, and the message shows that form. For a
            // bare 0x nothing follows the $.
            EXPECT_EQ(std::string(e.what()),
                      "'$" + std::string(bad + 2) + "' is not a valid integer value");
        }
    }
}

TEST(PrinterSection, TooWideLabelStopsLoading) {
    TKiroLabel label(LabelEnvironment{});
    // 1e12 mm is far more dots than a 32-bit number holds, so the load must throw and not wrap to
    // some small width.
    EXPECT_THROW(label.LoadFromText("[Printer]\nWidth=1e12\n"), QuernError);
}

TEST(FindPrinter, ExactFirstThenPrefixIgnoringAsciiCase) {
    test::FakePrintSystem printers;
    LabelEnvironment env;
    env.printers = &printers;
    // The label keeps a pointer to the fake, so the names set for a row below are the ones the
    // next search sees.
    TKiroLabel label(env);
    struct Case {
        std::vector<std::string> names;
        const char* wanted;
        std::int32_t index;
    };
    // In the first row the exact match at 1 wins although the prefix match at 0 comes earlier. An
    // empty name is a prefix of whatever comes first, so it finds index 0, but in an empty list it
    // finds nothing and gives -1.
    const Case cases[] = {
        {{"Label Printer 2", "label"}, "Label", 1},
        {{"Label Printer 2"}, "Label", 0},
        {{"a", "b"}, "", 0},
        {{"a", "b"}, "c", -1},
        {{"\xC3\xA9tiquette"}, "\xC3\x89TIQUETTE", -1},  // only ASCII letters fold
        {{}, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        printers.names = c.names;
        EXPECT_EQ(label.FindPrinter(c.wanted), c.index);
    }
}

TEST(FindPrinter, ResolutionOfTheQueue) {
    test::FakePrintSystem printers;
    printers.names = {"NR-Queue"};
    struct Case {
        int queueDpi, commandLineDpi;
        double want;
    };
    // A resolution from the command line beats the one of the queue, so 300 with 203 gives 8. When
    // both are 0 the result is 8 dots.
    for (const Case c : {Case{0, 0, 8}, Case{300, 0, 12}, Case{300, 203, 8}, Case{0, 600, 24}}) {
        printers.dpi = c.queueDpi;
        LabelEnvironment env;
        env.printers = &printers;
        env.dpi = c.commandLineDpi;
        TKiroLabel label(env);
        label.LoadFromText("[Printer]\nDevice=NR-Queue\n");
        EXPECT_EQ(label.DotsPerMm, c.want);
    }
}

TEST(FindPrinter, MissingPrinterWritesTheListsAndStops) {
    test::TempDir dir;
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // Both list files go to the current directory, so the test moves into a temporary one first.
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    test::FakePrintSystem printers;
    printers.names = {"A", "B"};
    LabelEnvironment env;
    env.printers = &printers;
    TKiroLabel label(env);
    std::string message;
    try {
        // Width=x is bad as well, yet the message is about the printer, so the lookup has to come
        // before the sizes are read.
        label.LoadFromText("[Printer]\nDevice=Zebra\nWidth=x\n");
    } catch (const QuernError& e) {
        message = e.what();
    }
    // Goes back before the results are compared, so that a failed check can't leave later tests in
    // the temporary directory.
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(message, "找不到印表機 \"Zebra\"");
    EXPECT_EQ(test::ReadFile(dir / "Prints.txt"), "A\r\nB\r\n");
    EXPECT_EQ(test::ReadFile(dir / "prtname.txt"), "Zebra\r\n");
}

TEST(LoadFromIni, SectionsDispatchByTheirFirstBytes) {
    TKiroLabel label(LabelEnvironment{});
    // Case counts here: Eu1 and EU1 are different kinds, and so are p1 and P1. [PRINTER] behind
    // the real section is taken by its P as an object. The names e1, 9x and the empty one add
    // nothing, while NR20 and KSeries fill settings and stay out of the list. Objects keep the
    // order of the text.
    label.LoadFromText(
        "[Printer]\nDevice=NR\n[L1]\n[Eu1]\n[EU1]\n[e1]\n[]\n[NR20]\n[p1]\n[P1]\n[PRINTER]\n"
        "[9x]\n[I1]\n[A1]\n[B1]\n[C1]\n[G1]\n[M1]\n[O1]\n[Q1]\n[R1]\n[T1]\n[U1]\n[V1]\n[KSeries]"
        "\n");
    std::vector<std::pair<std::string, ObjectKind>> got;
    for (const auto& o : label.Objects)
        got.emplace_back(o->Name, o->Kind);
    const std::vector<std::pair<std::string, ObjectKind>> want = {
        {"L1", ObjectKind::LineBox},  {"Eu1", ObjectKind::VarBarCode},
        {"EU1", ObjectKind::EUCode},  {"p1", ObjectKind::MicroPDF417},
        {"P1", ObjectKind::PDF417},   {"PRINTER", ObjectKind::PDF417},
        {"I1", ObjectKind::IntFont},  {"A1", ObjectKind::RasierFont},
        {"B1", ObjectKind::Barcode},  {"C1", ObjectKind::CBarCode},
        {"G1", ObjectKind::Graphy},   {"M1", ObjectKind::DataMatrix},
        {"O1", ObjectKind::CopyArea}, {"Q1", ObjectKind::QRCode},
        {"R1", ObjectKind::Reverse},  {"T1", ObjectKind::Text},
        {"U1", ObjectKind::UHF},      {"V1", ObjectKind::VectorFont},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(label.NRSettings != nullptr);
    EXPECT_TRUE(label.KSeriesSettings != nullptr);
}

TEST(LoadFromIni, LoadingAgainStartsFromAnEmptyModel) {
    TKiroLabel label(LabelEnvironment{});
    label.LoadFromText("[Printer]\nDevice=LP\n[NR20]\n[I1]\n");
    // LP is in neither family by name, so the flag of the first load came from [NR20] alone and
    // has to be cleared by the second.
    label.LoadFromText("[Printer]\nDevice=LP\n[I1]\n");
    EXPECT_EQ(label.Objects.Count(), 1);
    EXPECT_FALSE(label.NRFamily);
    EXPECT_EQ(label.NRSettings, nullptr);
}

TEST(ObjectList, ItemsOutsideTheListRaise) {
    TKiroObjList list;
    // Add returns the index of the new item, so with one item in the list 1 is the first index
    // outside it.
    EXPECT_EQ(list.Add(std::make_unique<TKiroNRSeting>()), 0);
    EXPECT_EQ(list.Count(), 1);
    try {
        list.Items(1);
        ADD_FAILURE();
    } catch (const QuernError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
}

TEST(Dots, MillimetresToDots) {
    TKiroGIN gin(LabelEnvironment{});
    gin.Label.LoadFromText("[Printer]\nDevice=NR\n");
    // The result is the offset plus the rounded dots plus 1: 10 mm gives 0 + 80 + 1 = 81, and with
    // an offset of 432 it gives 513. 10.0625 mm is 80.5 dots, rounded to 81 before the 1 is added.
    EXPECT_EQ(gin.HorizontalDots(0, 10), 81);
    EXPECT_EQ(gin.HorizontalDots(432, 10), 513);
    EXPECT_EQ(gin.HorizontalDots(0, 10.0625), 82);
    EXPECT_EQ(gin.HorizontalDots(0, 0), 1);
    // 0.3125 * 8 is 2.5 and rounds away from zero to either side; 0.3124875 * 8 is 2.4999 and goes
    // down to 2.
    EXPECT_EQ(gin.Label.Dots(0.3125), 3);
    EXPECT_EQ(gin.Label.Dots(-0.3125), -3);
    EXPECT_EQ(gin.Label.Dots(0.3124875), 2);
    // Only the right angles become codes 1 to 3; other values pass through unchanged, even -90.
    // The first entry spells out std::pair so that the loop can deduce the type of the others.
    for (const auto& [degrees, code] :
         {std::pair{0, 0}, {90, 1}, {180, 2}, {270, 3}, {1, 1}, {45, 45}, {-90, -90}}) {
        EXPECT_EQ(RotationCode(degrees), code);
    }
}

}  // namespace
}  // namespace quern
