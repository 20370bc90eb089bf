// The GS1 mod-10 check digit that value templates can append.
#pragma once

#include <string>
#include <string_view>

namespace quern {

// GS1 mod-10 check digit over the last 12, 11, 7 or (expanded UPC-E) 6 characters for
// selector 1, 2, 3 or 4. Non-digits or too short a text raise the conversion error.
std::string AppendCheckDigit(int selector, std::string_view text);

}  // namespace quern
