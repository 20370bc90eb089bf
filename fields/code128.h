// Code 128 data as the printer takes it: the value's characters, with two-character codes
// that begin with ">" to choose the start subset, switch subsets and insert FNC1.
//
//   ">G" ">H" ">I"  start in subset A, B, C
//   ">E" ">D" ">C"  switch to subset A, B, C
//   ">F"            FNC1
//   ">J"            the character ">" as data
//   ">" + 0x20-0x3F in subset B: the character 0x40 higher (0x60-0x7F)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quern {

// The bytes Code 128 text is made of: kCode128TextFirst to kCode128TextLast, both included.
inline constexpr unsigned char kCode128TextFirst = 0x20;
inline constexpr unsigned char kCode128TextLast = 0x80;

// True when every byte lies in kCode128TextFirst-kCode128TextLast; also for an empty value.
bool IsCode128Text(std::string_view value);

// How one character is written in subset B data: ">" as ">J", 0x60-0x7F as ">" and the
// character 0x40 lower, anything else as itself.
std::string Code128CharText(char c);

// Subset-coded data for a value of two or more characters that passed IsCode128Text: digit
// runs long enough go to subset C in pairs, everything else to subset B. Empty for a value
// shorter than two characters.
std::string Code128Subsets(std::string_view value);

// The same, appended to `out`: one pass over the value, nothing allocated beyond what `out`
// grows by.
void AppendCode128Subsets(std::string& out, std::string_view value);
// The most bytes WriteCode128Subsets writes for a value of n characters: a character takes at
// most two bytes and each run at most one two-byte code, with one more for a digit carried to
// the end.
constexpr std::size_t Code128SubsetsBound(std::size_t n) {
    return 4 * n + 4;
}
// AppendCode128Subsets written at P, which has room for Code128SubsetsBound(value.size())
// bytes; returns the end of what it wrote.
char* WriteCode128Subsets(char* p, std::string_view value);

// Chooses subsets for a text that begins with a start code and may hold codes already:
// digit pairs go to subset C, control characters to subset A, the rest to subset B; switch
// codes are added where needed and codes that switch to the current subset are dropped.
std::string EncodeCode128Codes(std::string_view text);

}  // namespace quern
