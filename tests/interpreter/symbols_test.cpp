// Code 128 symbol characters from the printer's data.
#include <gtest/gtest.h>

#include "interpreter/symbols.h"
#include "platform/message.h"
#include "support/bytes.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;

// First the coding function alone, then a whole label with the first row's data, to show that the
// reason reaches the legend.
TEST(PreviewSymbols, Code128DataThatCannotBeCodedIsReported) {
    struct Case {
        const char* what;
        std::string data;
        Message error;
    };
    // Subset C codes digits in pairs: ">I123" codes 12 and is left with a lone 3, and ">I12AB"
    // meets letters where a pair is due. Subset A ends at 0x5F, so "a" (0x61) has no character in
    // it.
    const Case cases[] = {
        {"odd digit in subset C", ">I123", Message("code128-pairs")},
        {"letter in subset C", ">I12AB", Message("code128-pairs")},
        {"lower case in subset A", ">Gab",
         Message("code128-no-character", {{"subset", "A"}, {"byte", "0x61"}})},
        {"byte above 0x7F in subset B", ">H\xC3",
         Message("code128-no-character", {{"subset", "B"}, {"byte", "0xC3"}})},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        std::string text, error;
        // Failure shows as an empty result, with no codewords for the part before the bad byte;
        // the reason is in the error text.
        EXPECT_TRUE(Code128Codewords(c.data, text, error).empty());
        EXPECT_EQ(error, c.error.Text());
    }
    // A label with such data shows a placeholder and says why.
    const test::RenderedJob job = test::Render(
        test::OneLabel(Bytes("<ESC>H0011<ESC>V0011<ESC>G02080>I123")), test::Geometry(400, 200));
    const std::string why = Message("code128-pairs").Text();
    // The note with its reason, the data after it.
    EXPECT_TRUE(job.labels.at(0).LegendHas(
        Message("Q620", {{"symbol", "Code 128"}, {"reason", why}, {"data", ""}}).Text()))
        << why;
    // Ink on the label proves that something was drawn in place of the symbol.
    EXPECT_FALSE(job.labels[0].InkBox().Empty());
}

}  // namespace
}  // namespace quern
