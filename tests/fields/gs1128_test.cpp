/*
 * Checks how text with bracketed application identifiers becomes GS1-128 data. CheckGS1128 has
 * three outcomes here: coded data that begins with >, an error text that begins with *, or an
 * exception when the identifier is not a number. Further tests look at the rules held for single
 * identifiers and at the step that puts control characters into subset A.
 */
#include "fields/gs1128.h"

#include <gtest/gtest.h>

#include "fields/code128.h"
#include "platform/error.h"
#include "support/bytes.h"

namespace quern {
namespace {

TEST(CheckGS1128, Table) {
    struct Case {
        const char* what;
        std::string value;
        std::string want;
    };
    // >F is FNC1. It follows the start code and also ends variable data when another group comes
    // after it, while fixed data needs no such end. In "(10)AB123(21)X" the 1 stays in subset B so
    // that 23 makes a pair, then >F is sent and 21 follows, still in subset C. The digits of an
    // identifier join those of its data: 3922 and 15 digits make 19, so the last one goes to
    // subset B.
    const Case cases[] = {
        {"fixed then variable", "(01)04912345678904(10)ABC123", ">I>F010491234567890410>DABC123"},
        {"fixed only", "(01)04912345678904", ">I>F0104912345678904"},
        {"FNC1 after variable data keeps digits in C", "(10)AB123(21)X",
         ">H>F>C10>DAB1>C23>F21>DX"},
        {"two variable groups", "(10)ABC123(21)4567", ">H>F>C10>DABC1>C23>F214567"},
        {"one digit before FNC1 stays in B", "(10)A1(21)X", ">H>F>C10>DA1>C>F21>DX"},
        {"alphanumeric AI, odd digits", "(241)A", ">H>F>C24>D1A"},
        {"four-digit AI", "(8020)ABC", ">H>F>C8020>DABC"},
        {"text before the first ( is ignored", "x(20)12", ">I>F2012"},
        {"> in the data is sent as data", "(10)A>B", ">H>F>C10>DA>JB"},
        {"weight AI by range", "(3103)001250", ">I>F3103001250"},
        {"amount AI by range, odd digits", "(3922)123456789012345", ">I>F392212345678901234>D5"},
        {"short fixed data", "(01)0491234567890", "*EAN128 LENGTH ERROR*"},
        {"long variable data", "(10)123456789012345678901", "*EAN128 LENGTH ERROR*"},
        {"range AI short", "(3103)00125", "*EAN128 LENGTH ERROR*"},
        {"range AI variable too long", "(3922)1234567890123456", "*EAN128 LENGTH ERROR*"},
        {"letter in numeric data", "(01)0491234567890X", "*EAN128 NUMRIC ERROR*"},
        {"numeric wins over length", "(20)1A", "*EAN128 NUMRIC ERROR*"},
        {"numeric wins, short", "(20)A", "*EAN128 NUMRIC ERROR*"},
        {"range AI not numeric", "(3103)00125X", "*EAN128 NUMRIC ERROR*"},
        {"unknown AI", "(242)A", "*EN128 AI ERROR*"},
        {"unknown four-digit AI", "(3700)1", "*EN128 AI ERROR*"},
        {"the first failing group decides", "(20)1A(01)0491234567890", "*EAN128 NUMRIC ERROR*"},
        {"a later group fails", "(01)04912345678904(242)A", "*EN128 AI ERROR*"},
        {"no ( at all", "0104912345678904", "*EN128 AI ERROR*"},
        {"( without )", "(0104912345678904", "*EN128 AI ERROR*"},
        {"trailing ( without )", "(20)12(", "*EN128 AI ERROR*"},
        {") only after the next (", "(01(20)12", "*EN128 AI ERROR*"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        const std::string got = CheckGS1128(c.value);
        EXPECT_BYTES(c.want, got);
        // The error texts are returned like ordinary results, and the caller tells them apart with
        // IsGS1128Error.
        EXPECT_EQ(IsGS1128Error(got), c.want.front() == '*');
    }
}

TEST(CheckGS1128, IdentifierThatIsNoNumberEndsTheJob) {
    for (const char* value : {"(AB)12", "()12", "(x10)12"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(CheckGS1128(value), QuernError);
    }
    // The message must quote the identifier alone, without its brackets or data.
    try {
        CheckGS1128("(AB)12");
        FAIL();
    } catch (const QuernError& e) {
        EXPECT_STREQ(e.what(), "'AB' is not a valid integer value");
    }
}

TEST(CheckGS1128, IdentifierTable) {
    struct Case {
        const char* id;
        bool fixed;
        bool numeric;
        // The exact length for fixed data, the upper limit for variable data: 3922 takes 15 digits
        // and refuses 16.
        std::size_t length;
    };
    // Some lengths vary within a family: 230 allows 1 digit and 239 allows 19, which is twice the
    // last digit plus one.
    const Case cases[] = {
        {"00", true, true, 18},    {"20", true, true, 2},     {"426", true, true, 3},
        {"8002", true, true, 30},  {"8101", true, false, 10}, {"8102", true, false, 2},
        {"230", false, true, 1},   {"239", false, true, 19},  {"37", false, true, 8},
        {"420", false, false, 13}, {"22", false, false, 29},  {"99", false, false, 30},
        {"3169", true, true, 6},   {"3600", true, true, 6},   {"3939", false, true, 15},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.id));
        const auto ai = FindApplicationIdentifier(c.id);
        // Must be fatal, since the lines below read through the optional.
        ASSERT_TRUE(ai.has_value());
        EXPECT_EQ(ai->fixed, c.fixed);
        EXPECT_EQ(ai->numeric, c.numeric);
        EXPECT_EQ(ai->length, c.length);
    }
    // 3170 and 3940 lie just past the accepted 3169 and 3939. "1" and "001" equal 01 as numbers
    // but are not found, so leading zeros count.
    for (const char* id : {"3170", "3380", "3580", "3700", "3940", "1", "001"})
        EXPECT_FALSE(FindApplicationIdentifier(id).has_value()) << id;
}

TEST(EncodeCode128Codes, ControlCharactersGoToSubsetA) {
    // After the control character the coder returns to the subset it left, >D here and >C in the
    // digit case. The input literals are split after \x09 because a hex escape takes in all hex
    // digits that follow, and C, D, 5 and 6 are such digits.
    EXPECT_BYTES(">H>FAB>E\x09>DCD", EncodeCode128Codes(">H>FAB\x09"
                                                        "CD"));
    EXPECT_BYTES(">I>F1234>E\x09>C56", EncodeCode128Codes(">I>F1234\x09"
                                                          "56"));
}

}  // namespace
}  // namespace quern
