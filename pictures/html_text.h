// Text made safe for HTML, for every page the program writes or serves.
#pragma once

#include <string>
#include <string_view>

namespace quern {

// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

}  // namespace quern
