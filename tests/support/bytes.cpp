/*
 * Turns readable test text into bytes and back, and describes where two byte strings part.
 * DescribeDifference finds the first differing offset and shows the surroundings of both strings
 * through Readable and HexAround. Its empty result for equal strings is what EXPECT_BYTES tests
 * for.
 */
#include "support/bytes.h"

#include <cstdio>
#include <stdexcept>

namespace quern::test {

std::string Bytes(std::string_view r) {
    std::string out;
    for (std::size_t i = 0; i < r.size();) {
        if (r[i] == '<') {
            const std::size_t close = r.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view name = r.substr(i + 1, close - i - 1);
                bool known = true;
                if (name == "ESC") {
                    out += '\x1B';
                } else if (name == "NUL") {
                    // Appended as a char, since a "\0" literal would add nothing.
                    out += '\0';
                } else if (name == "CR") {
                    out += '\r';
                } else if (name == "LF") {
                    out += '\n';
                } else if (name == "TAB") {
                    out += '\t';
                } else if (name.size() == 3 && name[0] == 'x') {
                    out += static_cast<char>(std::stoi(std::string(name.substr(1)), nullptr, 16));
                } else {
                    known = false;
                }
                // An unknown name is not an error: the '<' is copied and scanning goes on right
                // after it, so "<b<ESC>" gives "<b" and an escape byte.
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += r[i++];
    }
    return out;
}

std::string Readable(std::string_view bytes) {
    std::string out;
    // Unsigned, so that C3 prints as <xC3> and not as a negative number.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "<ESC>";
        } else if (c == 0) {
            out += "<NUL>";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<x%02X>", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

std::string HexAround(std::string_view s, std::size_t at) {
    // Stops at 0 instead of wrapping round. For offset 20 the window is bytes 4 to 35.
    const std::size_t from = at >= 16 ? at - 16 : 0;
    const std::size_t to = std::min(s.size(), at + 16);
    std::string out;
    char buf[8];
    for (std::size_t i = from; i < to; ++i) {
        std::snprintf(buf, sizeof buf, i == at ? "[%02X]" : "%02X ",
                      static_cast<unsigned char>(s[i]));
        out += buf;
    }
    return out;
}

}  // namespace

std::string DescribeDifference(std::string_view want, std::string_view got) {
    if (want == got)
        return {};
    std::size_t at = 0;
    // When one string begins with the other, this ends at the shorter length, and that string's
    // hex line has no bracketed byte.
    while (at < want.size() && at < got.size() && want[at] == got[at])
        ++at;
    // Never beyond either string's end, so substr cannot throw.
    const std::size_t from = at >= 40 ? at - 40 : 0;
    std::string msg = "bytes differ at offset " + std::to_string(at) + " (want " +
                      std::to_string(want.size()) + " bytes, got " + std::to_string(got.size()) +
                      ")\n";
    msg += "  want: ..." + Readable(want.substr(from, 80)) + "\n";
    msg += "  got:  ..." + Readable(got.substr(from, 80)) + "\n";
    msg += "  want hex: " + HexAround(want, at) + "\n";
    msg += "  got hex:  " + HexAround(got, at) + "\n";
    return msg;
}

}  // namespace quern::test
