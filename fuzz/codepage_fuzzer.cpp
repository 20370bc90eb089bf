// Text in the code pages a layout may name: stepped character by character, converted to
// Unicode and back to UTF-8. The first byte chooses the code page.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/text/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static const quern::CodePage pages[] = {
        quern::CodePage("CP950"),      quern::CodePage("CP936"),  quern::CodePage("SHIFT_JIS"),
        quern::CodePage("CP949"),      quern::CodePage("UTF-8"),  quern::CodePage("CP1252"),
        quern::CodePage("BIG5-HKSCS"), quern::CodePage("GB18030")};
    const quern::CodePage& page = pages[data[0] % std::size(pages)];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t pos = 0; pos < text.size();)
        pos += page.CharLength(text, pos);
    quern::Utf8FromUnicode(page.ToUnicode(text));
    return 0;
}
