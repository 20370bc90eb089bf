// The check of one drawn label: what the interpreter records of each object, and the
// findings the checker makes from the picture.
#include <gtest/gtest.h>

#include "check/label_check.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;

// Renders one label and checks it, after `tamper` has changed what was drawn (when given).
struct Checked {
    LabelCheck check;
    std::vector<DrawnObject> objects;
};

// Runs the check from inside the interpreter's label callback and keeps the outcome for the test
// to read afterwards. Each further label overwrites the result, so it suits jobs of a single
// label.
class Capture final : public PreviewLabelSink {
  public:
    Capture(void (*tamper)(std::vector<DrawnObject>&), int printWidth)
        : tamper_(tamper), printWidth_(printWidth) {}
    void Label(const PreviewLabel& label) override {
        result.objects = label.objects;
        // Only the copied records change here; the canvas keeps what was drawn. That is how record
        // and picture are made to disagree: the bars still read AB1234 while the record claims
        // AB1235.
        if (tamper_ != nullptr)
            tamper_(result.objects);
        result.check = CheckLabel(*label.canvas, label.labelLeft, result.objects, printWidth_);
    }
    void Finish(const std::vector<std::string>&) override {}
    Checked result;

  private:
    void (*tamper_)(std::vector<DrawnObject>&);
    int printWidth_;
};

// A print width of 0 sets no print-width limit; otherwise even the clean symbol would be reported
// as running past it.
Checked CheckOne(const std::string& commands, void (*tamper)(std::vector<DrawnObject>&) = nullptr,
                 int printWidth = 0) {
    Capture capture(tamper, printWidth);
    PreviewInterpreter preview(test::Geometry(400, 240, 16), CodePage("CP950"), capture);
    // Asked for before any bytes are fed, since the check works from the objects recorded while
    // the label is drawn.
    preview.KeepDrawnObjects();
    preview.Feed(test::OneLabel(Bytes(commands)));
    preview.Finish();
    return capture.result;
}

TEST(LabelCheck, FindsWhatPrintsWrong) {
    const test::EnglishInScope english;
    struct Case {
        const char* what;
        const char* commands;
        void (*tamper)(std::vector<DrawnObject>&);
        const char* code;  // nullptr: clean
        const char* message;
    };
    // Positions count from 1, so H0101 starts at dot 100. The Code 128 symbol has 90 modules of 2
    // dots, 180 in all, and ends at 280. In row 3 the text starts at 285, inside the 20 dots (10
    // modules) that must stay clear. In row 4 the turned symbol runs up from 100, and 100 - 180 is
    // 80 past the top. In row 5 the line starts at 10 and the label at 16, hence 6. In row 7 the
    // weighted sum is 24 + 3 * 34 = 126, so the check digit is 4.
    const Case cases[] = {
        /* 0 */ {"Code 128 inside the label", "<ESC>H0101<ESC>V0051<ESC>G02060>HAB>C1234", nullptr,
                 nullptr, ""},
        /* 1 */
        {"a symbol that reads other data than it was sent",
         "<ESC>H0101<ESC>V0051<ESC>G02060>HAB>C1234",
         [](std::vector<DrawnObject>& o) { o[0].encoded = "AB1235"; }, finding::kDecode,
         "the symbol decodes to \"AB1234\", not \"AB1235\""},
        /* 2 */
        {"a symbol that does not read at all", "<ESC>H0101<ESC>V0051<ESC>G02060>HAB>C1234",
         [](std::vector<DrawnObject>& o) { o[0].symbology = Symbology::kQrCode; }, finding::kDecode,
         "the symbol does not decode"},
        /* 3 */
        {"text in the quiet zone after the symbol",
         "<ESC>H0101<ESC>V0051<ESC>G02060>HAB>C1234<ESC>H0286<ESC>V0061<ESC>UX", nullptr,
         finding::kQuietZone,
         "other ink lies in the quiet zone right of the symbol (20 dots must "
         "stay clear)"},
        /* 4 */
        {"turned a quarter, past the top", "<ESC>%1<ESC>H0101<ESC>V0101<ESC>G02060>HAB>C1234",
         nullptr, finding::kEdge,
         "the symbol runs 80 dots past the top edge of the label (prints cut off)"},
        /* 5 */
        {"a line into the columns left of the label", "<ESC>H0011<ESC>V0011<ESC>FW02H0100", nullptr,
         finding::kEdge, "the line runs 6 dots past the left edge of the label (prints cut off)"},
        /* 6 */
        {"a reverse area over a symbol",
         "<ESC>H0101<ESC>V0051<ESC>G02060>HAB>C1234<ESC>H0121<ESC>V0061<ESC>(0010,0010", nullptr,
         finding::kQuietZone, "the reverse area over it covers part of the symbol"},
        /* 7 */
        {"EAN-13 with a wrong check digit", "<ESC>H0101<ESC>V0051<ESC>3020604901234567895", nullptr,
         finding::kCheckDigit, "the check digit 5 of 4901234567895 is wrong (it should be 4)"},
        /* 8 */
        {"data the symbology cannot carry", "<ESC>H0101<ESC>V0051<ESC>G02060>IAB", nullptr,
         finding::kDecode, "the symbol cannot be drawn: Code 128 subset C needs pairs of digits"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        const Checked checked = CheckOne(c.commands, c.tamper);
        if (c.code == nullptr) {
            // The streamed message is evaluated only when the expectation fails, so findings[0] is
            // not touched while the list is empty.
            EXPECT_TRUE(checked.check.findings.empty()) << checked.check.findings[0].message;
            EXPECT_EQ(checked.check.symbolsDecoded, 1);
            continue;
        }
        // Exactly one finding also rules out side effects, such as a second report for the same
        // fault. ASSERT leaves the test before the lines below could index an empty list.
        ASSERT_EQ(checked.check.findings.size(), 1u);
        EXPECT_EQ(checked.check.findings[0].code, c.code);
        EXPECT_EQ(checked.check.findings[0].message, c.message);
    }
}

// A label wider than the printer's head prints no further than its print width.
TEST(LabelCheck, NothingPrintsPastThePrintWidth) {
    const test::EnglishInScope english;
    // The line covers dots 200 to 350, which fits the 400-dot label but passes the 300-dot print
    // width by 50.
    const Checked checked = CheckOne("<ESC>H0201<ESC>V0011<ESC>FW02H0150", nullptr, 300);
    ASSERT_EQ(checked.check.findings.size(), 1u);
    EXPECT_EQ(checked.check.findings[0].message,
              "the line runs 50 dots past the printer's print width (prints cut off)");
}

TEST(LabelCheck, SymbolsTheDecoderCannotReadAreCountedNotPassed) {
    const Checked checked = CheckOne("<ESC>H0101<ESC>V0051<ESC>2D12,2,4,1,14<ESC>DN0005,MICRO");
    // No finding alone would look like a symbol that passed; the two counters tell the cases
    // apart.
    EXPECT_TRUE(checked.check.findings.empty());
    EXPECT_EQ(checked.check.symbolsDecoded, 0);
    EXPECT_EQ(checked.check.symbolsNotChecked, 1);
}

// Each object is recorded with the command that drew it, so that the job side can tell which
// layout section it came from.
TEST(LabelCheck, EachDrawnObjectKnowsItsCommand) {
    const std::string commands =
        "<ESC>H0101<ESC>V0051<ESC>G02060>HAB>C1234<ESC>H0011<ESC>V0011"
        "<ESC>FW02V0010H0020";
    const Checked checked = CheckOne(commands);
    ASSERT_EQ(checked.objects.size(), 2u);
    // Offsets count from the start of the framed label, not of the bare commands, so the test
    // rebuilds the same bytes that CheckOne fed.
    const std::string label = test::OneLabel(Bytes(commands));
    EXPECT_EQ(label.substr(checked.objects[0].offset, 2), "\x1BG");
    EXPECT_EQ(label.substr(checked.objects[1].offset, 3),
              "\x1B"
              "FW");
    // The recorded data leaves out the subset codes >H and >C sent with it.
    EXPECT_EQ(checked.objects[0].encoded, "AB1234");
    EXPECT_EQ(checked.objects[1].kind, "box");
    EXPECT_EQ(checked.objects[1].box.x0, 10);
    // The right edge is exclusive: 10 plus a width of 20 gives 30.
    EXPECT_EQ(checked.objects[1].box.x1, 30);
}

}  // namespace
}  // namespace quern
