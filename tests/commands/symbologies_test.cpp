#include "commands/symbologies.h"

#include <gtest/gtest.h>

#include <ZXing/BarcodeFormat.h>

#include <set>
#include <string>

#include "commands/codes.h"

namespace quern {
namespace {

// A type character the preview or the dump could take for another symbology, or for a ratio
// letter that precedes it, would draw the wrong symbol without a word.
TEST(SymbologiesTest, TypeCharactersAreUniqueAndNeverARatioLetter) {
    std::set<char> seen;
    for (const SymbologyRow& row : kSymbologies) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_NE(row.typeCharacter == 0, row.command.empty())
            << "a symbology is drawn by a type character or by a command of its own";
        if (row.typeCharacter == 0)
            continue;
        EXPECT_TRUE(seen.insert(row.typeCharacter).second) << "type character listed twice";
        for (const std::string_view ratio : {code::kRatio1To2, code::kRatio1To3, code::kRatio2To5})
            EXPECT_NE(ratio.front(), row.typeCharacter);
        EXPECT_EQ(BarcodeTypeOf(row.typeCharacter), &row);
    }
}

TEST(SymbologiesTest, EachSymbologyHasOneRow) {
    std::set<Symbology> seen;
    for (const SymbologyRow& row : kSymbologies) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_NE(row.symbology, Symbology::kNone);
        EXPECT_TRUE(seen.insert(row.symbology).second) << "symbology listed twice";
        EXPECT_EQ(RowOf(row.symbology), &row);
    }
    EXPECT_EQ(RowOf(Symbology::kNone), nullptr);
}

// A misspelt decoder name would leave a symbology unchecked without a word.
TEST(SymbologiesTest, DecoderFormatsAreTheDecodersOwnAndMatchTheShape) {
    for (const SymbologyRow& row : kSymbologies) {
        SCOPED_TRACE(std::string(row.name));
        ASSERT_FALSE(row.decoderFormat.empty()) << "a decoder format or kNotDecoded";
        EXPECT_FALSE(row.name.empty());
        if (row.decoderFormat == kNotDecoded)
            continue;
        const ZXing::BarcodeFormat format =
            ZXing::BarcodeFormatFromString(std::string(row.decoderFormat));
        ASSERT_NE(format, ZXing::BarcodeFormat::None);
        EXPECT_EQ(row.linear,
                  ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format));
        if (row.linear) {
            EXPECT_EQ(row.quietAcross, 0);
        }
    }
}

}  // namespace
}  // namespace quern
