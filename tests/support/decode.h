// Symbols drawn by the preview, read back by an independent decoder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/bytes.h"
#include "support/render.h"

namespace quern::test {

struct SymbolCase {
    const char* what;
    const char* command;  // after ESC "H" / "V"; readable bytes
    ZXing::BarcodeFormat format;
    std::string want;
    const char* identifier = nullptr;  // symbology identifier, when it matters
};

// Every symbol must carry the data the job sent, in every direction, and need no note.
template <std::size_t N>
void ExpectDecodesInEveryDirection(const SymbolCase (&cases)[N]) {
    for (std::size_t row = 0; row < N; ++row) {
        const SymbolCase& c = cases[row];
        for (int direction = 0; direction < 4; ++direction) {
            SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what + ", direction " +
                         std::to_string(direction));
            const std::string job = Bytes("<ESC>A<ESC>%" + std::to_string(direction) +
                                          "<ESC>H0651<ESC>V0651" + c.command + "<ESC>Q1<ESC>Z");
            const RenderedJob rendered = Render(job, Geometry(1300, 1300));
            ASSERT_EQ(rendered.labels.size(), 1u);
            EXPECT_TRUE(rendered.labels[0].legend.empty()) << rendered.labels[0].legend[0];
            const ZXing::Result result =
                DecodeSymbol(rendered.labels[0].ink, c.format, direction % 2 == 1);
            ASSERT_TRUE(result.isValid());
            EXPECT_EQ(result.text(), c.want);
            if (c.identifier != nullptr) {
                EXPECT_EQ(result.symbologyIdentifier(), c.identifier);
            }
        }
    }
}

}  // namespace quern::test
