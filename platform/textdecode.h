// Job texts (bytes in the code page) as Unicode, for drawing and for showing to a person.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace quern {

// The text in Unicode. A byte sequence the code page cannot convert becomes U+FFFD, one a
// character; an unknown code page name reads every byte as Latin-1.
std::u32string DecodeToUnicode(std::string_view bytes, const CodePage& codePage);

// UTF-8 of Unicode text; values that are no Unicode scalar become U+FFFD.
std::string Utf8Of(std::u32string_view text);

}  // namespace quern
