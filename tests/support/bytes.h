// Test helpers: command bytes written readably, and readable differences between byte strings.
#pragma once

#include <string>
#include <string_view>

namespace quern::test {

// "<ESC>%0<ESC>H0082" -> bytes. Names: <ESC>, <NUL>, <CR>, <LF>, <TAB>, and <xHH> for any byte.
std::string Bytes(std::string_view readable);

// Empty when equal; otherwise where the two first differ, with hex and readable context.
std::string DescribeDifference(std::string_view want, std::string_view got);

// Bytes shown readably, the inverse of Bytes (non-printable bytes as <xHH>).
std::string Readable(std::string_view bytes);

}  // namespace quern::test

// EXPECT_BYTES(want, got): compares byte strings and shows the first difference.
#define EXPECT_BYTES(want, got)                                                       \
    do {                                                                              \
        const std::string quern_diff_ = ::quern::test::DescribeDifference(want, got); \
        EXPECT_TRUE(quern_diff_.empty()) << quern_diff_;                              \
    } while (0)
