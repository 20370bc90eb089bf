/*
 * Pins down how texts turn into numbers and numbers into texts. The two Parse functions return an
 * empty optional for a text they refuse, while IntFromText throws a QuernError that quotes it.
 * Padded output is compared with what printf writes for the same value and precision, and rounding
 * is tried on its halves and past its 32-bit limit. The tests share no state.
 */
#include "fields/numtext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "platform/error.h"

namespace quern {
namespace {

TEST(IntegerText, Table) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> want;
    };
    // Hex digits fill 32 bits and are read as the signed value, so $FFFFFFFF is -1, but $100000000
    // needs a 33rd bit and is refused. Leading zeros don't count towards that limit. Decimal texts
    // must fit the signed range. Leading spaces pass; a trailing space or a leading tab does not.
    const Case cases[] = {
        {"0", 0},
        {"  12", 12},
        {"+7", 7},
        {"-5", -5},
        {"x10", 16},
        {"X10", 16},
        {"0x1f", 31},
        {"0X1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"$00000000FF", 255},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12 ", std::nullopt},
        {"5x", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1F", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"\t1", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.text));
        EXPECT_EQ(ParseIntText(c.text), c.want);
    }
    EXPECT_THROW(IntFromText("abc"), QuernError);
    try {
        IntFromText("abc");
    } catch (const QuernError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

TEST(RealText, Table) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // Unlike an integer text, a real may have blanks after it. 1e400 is too large for a double and
    // gives no value.
    const Case cases[] = {
        {"12.5", 12.5},       {" -1.25 ", -1.25},   {"1e1", 10.0},           {"1E-1", 0.1},
        {"3.", 3.0},          {".5", 0.5},          {"12,5", std::nullopt},  {"", std::nullopt},
        {"e5", std::nullopt}, {"1e", std::nullopt}, {"1e400", std::nullopt}, {"0x10", std::nullopt},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.text));
        EXPECT_EQ(ParseRealText(c.text), c.want);
    }
}

TEST(Padding, AtLeastTheDigitsNeverCut) {
    EXPECT_EQ(PadDecimal(7, 4), "0007");
    EXPECT_EQ(PadDecimal(-5, 4), "-0005");
    EXPECT_EQ(PadDecimal(12345, 4), "12345");
    EXPECT_EQ(PadDecimal(0, 3), "000");
    EXPECT_EQ(PadDecimal(100, 2), "100");
}

TEST(Padding, WritesWhatPrintfWritesForEveryWidthAndExtreme) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    const long long values[] = {0, 1, -1, 9, 10, -10, 99999, 2147483647, -2147483648LL, kMax, kMin};
    for (const long long value : values) {
        for (const int width : {-1, 0, 1, 2, 3, 4, 20, 40}) {
            char want[64];
            // printf treats a negative precision as none given, and precision 0 prints the value 0
            // as no digits at all. The longest text is a sign, 40 digits and the end mark, so 64
            // bytes are enough.
            std::snprintf(want, sizeof want, "%.*lld", width, value);
            // Starting from "x" shows that the digits are added and the text already there stays.
            std::string got = "x";
            AppendPadded(got, value, width);
            EXPECT_EQ(got, "x" + std::string(want)) << value << " width " << width;
        }
        std::string plain;
        AppendInt(plain, value);
        EXPECT_EQ(plain, IntText(value));
    }
}

TEST(Rounding, HalvesAwayFromZero) {
    EXPECT_EQ(RoundHalfAway(2.5L), 3);
    EXPECT_EQ(RoundHalfAway(-2.5L), -3);
    EXPECT_EQ(RoundHalfAway(2.4999L), 2);
    // 10.0625 * 8 is exactly 80.5 and goes to 81. 3e9 is past 2147483647, so it throws instead of
    // wrapping.
    EXPECT_EQ(RoundHalfAway(10.0625L * 8), 81);
    EXPECT_THROW(RoundHalfAway(3e9L), QuernError);
}

}  // namespace
}  // namespace quern
