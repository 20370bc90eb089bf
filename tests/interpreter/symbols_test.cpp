// Code 128 symbol characters from the printer's data.
#include <gtest/gtest.h>

#include "interpreter/symbols.h"
#include "support/bytes.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;

TEST(PreviewSymbols, Code128DataThatCannotBeCodedIsReported) {
    struct Case {
        const char* what;
        std::string data;
        std::string error;
    };
    const Case cases[] = {
        {"odd digit in subset C", ">I123", "Code 128 subset C needs pairs of digits"},
        {"letter in subset C", ">I12AB", "Code 128 subset C needs pairs of digits"},
        {"lower case in subset A", ">Gab", "Code 128 subset A has no character 0x61"},
        {"byte above 0x7F in subset B", ">H\xC3", "Code 128 subset B has no character 0xC3"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        std::string text, error;
        EXPECT_TRUE(Code128Codewords(c.data, text, error).empty());
        EXPECT_EQ(error, c.error);
    }
    // A label with such data shows a placeholder and says why.
    const test::RenderedJob job = test::Render(
        test::OneLabel(Bytes("<ESC>H0011<ESC>V0011<ESC>G02080>I123")), test::Geometry(400, 200));
    EXPECT_TRUE(
        job.labels.at(0).LegendHas("Code 128 無法繪製 (Code 128 subset C needs pairs of digits)"));
    EXPECT_FALSE(job.labels[0].InkBox().Empty());
}

}  // namespace
}  // namespace quern
