/*
 * Loads small layout texts and checks what becomes of them: the values derived from the [Printer]
 * section, the print queue that is found, the objects and settings made from the other sections,
 * and the conversion of millimetres to dots. Most tests fill a LabelEnvironment, build a
 * LabelLayout from it, call LoadFromText and then read the layout's fields. The resolution and the
 * print system are set before loading, because the derived values depend on them. Where commands
 * or dot positions are wanted, a LabelCommandBuilder is used, which is loaded through its own
 * layout.
 */
#include "layout/label_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <typeindex>

#include "layout/printer_models.h"
#include "objects/copy_area.h"
#include "objects/data_bar_code.h"
#include "objects/data_matrix.h"
#include "objects/drawn_ean13.h"
#include "objects/host_font_text.h"
#include "objects/image_file.h"
#include "objects/line_or_box.h"
#include "objects/micro_pdf417.h"
#include "objects/pdf417.h"
#include "objects/printer_barcode.h"
#include "objects/qr_code.h"
#include "objects/raster_font_text.h"
#include "objects/resident_font_text.h"
#include "objects/reverse_area.h"
#include "objects/rfid_tag.h"
#include "objects/scalable_font_text.h"
#include "objects/variable_ratio_barcode.h"
#include "platform/error.h"
#include "support/run.h"

namespace quern {
namespace {

// Outside the families the label is widened to the print width and the difference becomes the
// offset: 50 mm x 8 = 400 dots, 832 - 400 = 432. For the 904 it is 100 x 12 = 1200 and 1984 - 1200
// = 784. A label of 110 mm would be 880 dots, so it is cut to 832 with no offset.
TEST(PrinterSection, DerivedValues) {
    struct Case {
        const char* what;
        // A row may go on into another section, such as [NS40], since the test puts just the
        // [Printer] header in front.
        const char* printer;  // the [Printer] section's lines
        int dpi;
        double dotsPerMm;
        std::int32_t widthDots, heightDots, maxPrintWidth, offset;
    };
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
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        LabelEnvironment env;
        env.dpi = c.dpi;
        LabelLayout label(env);
        label.LoadFromText(std::string("[Printer]\n") + c.printer);
        EXPECT_EQ(label.dotsPerMm, c.dotsPerMm);
        EXPECT_EQ(label.widthDots, c.widthDots);
        EXPECT_EQ(label.heightDots, c.heightDots);
        EXPECT_EQ(label.maxPrintWidthDots, c.maxPrintWidth);
        EXPECT_EQ(label.horizontalOffsetDots, c.offset);
    }
}

// The three layouts differ on purpose: keys given, an empty [Printer] section, and no such
// section. An empty section brings the defaults, such as qtyFixed 1, while a missing one leaves
// qtyFixed at 0.
TEST(PrinterSection, KeysAndDefaults) {
    LabelLayout label(LabelEnvironment{});
    label.LoadFromText(
        "[printer]\nDevice=NR\nDarkNess=5\nSpeed=4\nQtyStart=3\nQtyLength=2\n"
        "QtyFixed=0\nCutter=-1\nCutMode=1\nJobSplit=10\nDelayTime=0.25\n"
        "ZeroSlash=1\nClearMemory=1\nFormat=Delimited\nDelimitedChar=;;\n");
    EXPECT_EQ(label.printerName, "NR");
    EXPECT_EQ(label.darkness, "5");
    EXPECT_EQ(label.speed, "4");
    EXPECT_EQ(label.qtyStart, 3);
    EXPECT_EQ(label.qtyLength, 2);
    EXPECT_EQ(label.qtyFixed, 0);
    EXPECT_EQ(label.cutter, -1);
    EXPECT_EQ(label.cutMode, 1);
    EXPECT_EQ(label.jobSplit, 10);
    // The key is in seconds, the field in milliseconds: 0.25 becomes 250.
    EXPECT_EQ(label.delayMs, 250);
    EXPECT_EQ(label.zeroSlash, 1);
    EXPECT_EQ(label.clearMemory, 1);
    EXPECT_EQ(label.recordFormat, "Delimited");
    EXPECT_EQ(label.delimiter, ';');

    LabelLayout defaults(LabelEnvironment{});
    defaults.LoadFromText("[Printer]\n");
    EXPECT_EQ(defaults.darkness, "3");
    EXPECT_EQ(defaults.qtyFixed, 1);
    EXPECT_EQ(defaults.zeroSlash, -1);
    EXPECT_EQ(defaults.recordFormat, "FixedLength");
    EXPECT_EQ(defaults.delimiter, ',');

    // Without a [Printer] section nothing of it is read: zeros and empty texts.
    LabelLayout none(LabelEnvironment{});
    none.LoadFromText("[I1]\nText=1,2\n");
    EXPECT_EQ(none.dotsPerMm, 0);
    EXPECT_EQ(none.qtyFixed, 0);
    EXPECT_EQ(none.recordFormat, "");
    // Object sections are loaded even without a [Printer] section.
    EXPECT_EQ(none.objects.Count(), 1);
}

// After a lower-case "0x" at most two hexadecimal digits count, so "0x7C7" gives 0x7C, "|". Other
// values give their first character, which is why "0X09" with a capital X yields "0". An empty
// value falls back to the comma.
TEST(PrinterSection, DelimiterForms) {
    struct Case {
        const char* value;
        char want;
    };
    const Case cases[] = {
        {"0x09", '\t'}, {"0x7C", '|'}, {"0x9", 9}, {"0x7C7", '|'},
        {";;", ';'},    {"0X09", '0'}, {"|", '|'}, {"", ','},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.value));
        LabelLayout label(LabelEnvironment{});
        label.LoadFromText(std::string("[Printer]\nDelimitedChar=") + c.value + "\n");
        EXPECT_EQ(label.delimiter, c.want);
    }
    for (const char* bad : {"0x", "0xZZ"}) {
        SCOPED_TRACE(bad);
        LabelLayout label(LabelEnvironment{});
        try {
            label.LoadFromText(std::string("[Printer]\nDelimitedChar=") + bad + "\n");
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            // The message shows the digits with "$" in place of "0x", hence bad + 2: "0xZZ" is
            // reported as '$ZZ'.
            EXPECT_EQ(std::string(e.what()),
                      "'$" + std::string(bad + 2) + "' is not a valid integer value");
        }
    }
}

// 1e12 mm is far more dots than a 32-bit count can hold, so loading must throw instead of going on
// with a wrapped width.
TEST(PrinterSection, TooWideLabelStopsLoading) {
    LabelLayout label(LabelEnvironment{});
    EXPECT_THROW(label.LoadFromText("[Printer]\nWidth=1e12\n"), QuernError);
}

// In the first row "label" at index 1 wins over the earlier "Label Printer 2", which merely starts
// with the wanted name. An empty name is a prefix of every name, so it finds the first printer, or
// -1 when there are none.
TEST(FindPrinter, ExactFirstThenPrefixIgnoringAsciiCase) {
    test::FakePrintSystem printers;
    LabelEnvironment env;
    env.printers = &printers;
    LabelLayout label(env);
    struct Case {
        std::vector<std::string> names;
        const char* wanted;
        std::int32_t index;
    };
    const Case cases[] = {
        {{"Label Printer 2", "label"}, "Label", 1},
        {{"Label Printer 2"}, "Label", 0},
        {{"a", "b"}, "", 0},
        {{"a", "b"}, "c", -1},
        {{"\xC3\xA9tiquette"}, "\xC3\x89TIQUETTE", -1},  // only ASCII letters fold
        {{}, "", -1},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.wanted));
        // The names change after the layout was built. It sees the new ones because the
        // environment holds a pointer to the print system.
        printers.names = c.names;
        EXPECT_EQ(label.FindPrinter(c.wanted), c.index);
    }
}

// A resolution from the command line wins over the queue's, as in 300 against 203, which gives 8
// dots per mm. With neither known (0 and 0) the result is 8 as well.
TEST(FindPrinter, ResolutionOfTheQueue) {
    test::FakePrintSystem printers;
    printers.names = {"NR-Queue"};
    struct Case {
        int queueDpi, commandLineDpi;
        double want;
    };
    for (const Case c : {Case{0, 0, 8}, Case{300, 0, 12}, Case{300, 203, 8}, Case{0, 600, 24}}) {
        printers.dpi = c.queueDpi;
        LabelEnvironment env;
        env.printers = &printers;
        env.dpi = c.commandLineDpi;
        LabelLayout label(env);
        label.LoadFromText("[Printer]\nDevice=NR-Queue\n");
        EXPECT_EQ(label.dotsPerMm, c.want);
    }
}

TEST(FindPrinter, MissingPrinterWritesTheListsAndStops) {
    test::TempDir dir;
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // The two lists are written to the current directory, so the test moves into a temporary one
    // first.
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    test::FakePrintSystem printers;
    printers.names = {"A", "B"};
    LabelEnvironment env;
    env.printers = &printers;
    LabelLayout label(env);
    std::string message;
    try {
        // The bad Width after the unknown device must not change the error: the missing printer is
        // what gets reported.
        label.LoadFromText("[Printer]\nDevice=Zebra\nWidth=x\n");
    } catch (const QuernError& e) {
        message = e.what();
    }
    // Goes back before the checks on the message and files, so a failure there cannot leave later
    // tests in the temporary directory.
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(message, "找不到印表機 \"Zebra\"");
    EXPECT_EQ(test::ReadFile(dir / "Prints.txt"), "A\r\nB\r\n");
    EXPECT_EQ(test::ReadFile(dir / "prtname.txt"), "Zebra\r\n");
}

// Case matters: "p1" and "P1" give different objects, as do "Eu1" and "EU1", and "e1" gives none.
// [PRINTER] counts as an object starting with "P". The NR and K sections become settings, not
// objects.
TEST(LoadFromIni, SectionsDispatchByTheirFirstBytes) {
    LabelLayout label(LabelEnvironment{});
    label.LoadFromText(
        "[Printer]\nDevice=NR\n[L1]\n[Eu1]\n[EU1]\n[e1]\n[]\n[NR20]\n[p1]\n[P1]\n[PRINTER]\n"
        "[9x]\n[I1]\n[A1]\n[B1]\n[C1]\n[G1]\n[M1]\n[O1]\n[Q1]\n[R1]\n[T1]\n[U1]\n[V1]\n[KSeries]"
        "\n");
    std::vector<std::pair<std::string, std::type_index>> got;
    for (const auto& o : label.objects)
        got.emplace_back(o->name, typeid(*o));
    // typeid on the dereferenced pointer gives the actual class. Comparing the whole list also
    // fixes the order, which is that of the sections in the text.
    const std::vector<std::pair<std::string, std::type_index>> want = {
        {"L1", typeid(LineOrBox)},        {"Eu1", typeid(VariableRatioBarcode)},
        {"EU1", typeid(DataBarCode)},     {"p1", typeid(MicroPdf417)},
        {"P1", typeid(Pdf417)},           {"PRINTER", typeid(Pdf417)},
        {"I1", typeid(ResidentFontText)}, {"A1", typeid(RasterFontText)},
        {"B1", typeid(PrinterBarcode)},   {"C1", typeid(DrawnEan13)},
        {"G1", typeid(ImageFile)},        {"M1", typeid(DataMatrix)},
        {"O1", typeid(CopyArea)},         {"Q1", typeid(QrCode)},
        {"R1", typeid(ReverseArea)},      {"T1", typeid(HostFontText)},
        {"U1", typeid(RfidTag)},          {"V1", typeid(ScalableFontText)},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(label.Settings<NrSettings>() != nullptr);
    EXPECT_TRUE(label.Settings<KSeriesSettings>() != nullptr);
}

// The name LP belongs to neither family, so the darkness trait could come only from the first
// text's [NR20]. It must be gone after the second load, and the objects must be replaced, not
// added to.
TEST(LoadFromIni, LoadingAgainStartsFromAnEmptyModel) {
    LabelLayout label(LabelEnvironment{});
    label.LoadFromText("[Printer]\nDevice=LP\n[NR20]\n[I1]\n");
    label.LoadFromText("[Printer]\nDevice=LP\n[I1]\n");
    EXPECT_EQ(label.objects.Count(), 1);
    EXPECT_FALSE(label.traits.sendsDarkness);
    EXPECT_EQ(label.Settings<NrSettings>(), nullptr);
}

// The commands an object works out before the first label belong to that load of the layout.
TEST(LoadFromIni, LoadingAgainWorksTheObjectsCommandsOutAgain) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText("[Printer]\nDevice=NR-Test\n[L1]\nHorizontal=1\nHLength=2\n");
    const std::string first = builder.LabelBody("x");
    builder.layout.LoadFromText("[Printer]\nDevice=NR-Test\n[L1]\nHorizontal=3\nHLength=2\n");
    const std::string second = builder.LabelBody("x");
    // Moving the line from 1 to 3 mm adds 2 x 8 = 16 dots, 10 to 26. Commands kept from the first
    // load would still say H0010.
    EXPECT_NE(first.find("\x1BH0010"), std::string::npos) << first;
    EXPECT_NE(second.find("\x1BH0026"), std::string::npos) << second;
}

// Add returns the index of the new object, so with one object the first index outside the list is
// 1.
TEST(ObjectList, ItemsOutsideTheListRaise) {
    ObjectList list;
    EXPECT_EQ(list.Add(std::make_unique<LineOrBox>()), 0);
    EXPECT_EQ(list.Count(), 1);
    try {
        list.Items(1);
        ADD_FAILURE();
    } catch (const QuernError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
}

// A horizontal position is the offset plus the rounded dots plus 1, as positions start at 1: 432 +
// 80 + 1 = 513. Halves round away from zero: 0.3125 x 8 = 2.5 gives 3 and -2.5 gives -3, while
// 2.4999 gives 2.
TEST(Dots, MillimetresToDots) {
    LabelCommandBuilder builder(LabelEnvironment{});
    builder.layout.LoadFromText("[Printer]\nDevice=NR\n");
    EXPECT_EQ(builder.Context().HorizontalDots(0, 10), 81);
    EXPECT_EQ(builder.Context().HorizontalDots(432, 10), 513);
    EXPECT_EQ(builder.Context().HorizontalDots(0, 10.0625), 82);
    EXPECT_EQ(builder.Context().HorizontalDots(0, 0), 1);
    EXPECT_EQ(builder.layout.Dots(0.3125), 3);
    EXPECT_EQ(builder.layout.Dots(-0.3125), -3);
    EXPECT_EQ(builder.layout.Dots(0.3124875), 2);
    // 90, 180 and 270 degrees become 1, 2 and 3. The other values tried come through unchanged, so
    // 1 and 90 end up as the same code.
    for (const auto& [degrees, code] :
         {std::pair{0, 0}, {90, 1}, {180, 2}, {270, 3}, {1, 1}, {45, 45}, {-90, -90}}) {
        EXPECT_EQ(Rotation::FromDegrees(degrees).code, code);
    }
}

}  // namespace
}  // namespace quern
