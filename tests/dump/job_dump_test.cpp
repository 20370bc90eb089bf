// The listing of a job's texts can be shown on a terminal: nothing of a job acts on it.
#include "dump/job_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/bytes.h"
#include "support/render.h"

namespace quern {
namespace {

TEST(JobDump, TextsThatWouldActOnATerminalAreEscaped) {
    struct Case {
        const char* what;
        const char* codePage;
        const char* text;  // the bytes of a resident-font text, readable (see Bytes())
        const char* shown;
    };
    const Case cases[] = {
        /* 0 */ {"C0 controls and DEL", "UTF-8", "a<x07>b<x7F>", "a<x07>b<x7F>"},
        /* 1 */ {"CSI as a UTF-8 C1 control", "UTF-8", "a<xC2><x9B>31mb", "a<x9B>31mb"},
        /* 2 */ {"NEL in a code page that maps bytes to C1", "ISO-8859-1", "a<x85>b", "a<x85>b"},
        /* 3 */ {"the same byte is a character in CP1252", "CP1252", "a<x85>b", "a…b"},
        /* 4 */ {"bidi override", "UTF-8", "abc<xE2><x80><xAE>fdp.exe", "abc<U+202E>fdp.exe"},
        /* 5 */
        {"bidi embeddings, isolates and marks", "UTF-8",
         "<xE2><x80><xAA><xE2><x81><xA6><xE2><x81><xA9><xE2><x80><x8E><xE2><x80><x8F><xD8><x9C>",
         "<U+202A><U+2066><U+2069><U+200E><U+200F><U+061C>"},
        /* 6 */
        {"a quotation mark cannot end the quoted text", "UTF-8", "say \"hi\"", "say <x22>hi<x22>"},
        /* 7 */ {"other characters stay as they are", "UTF-8", "日本 — ok", "日本 — ok"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        std::ostringstream out;
        JobDump dump(out, 8.0, CodePage(c.codePage), false);
        dump.Feed(test::OneLabel("\x1BM" + test::Bytes(c.text)));
        dump.Finish();
        EXPECT_NE(out.str().find(std::string("text in resident font M: \"") + c.shown + "\"\n"),
                  std::string::npos)
            << out.str();
    }
}

// Millimetres are written with two decimals exactly as printf's "%.2f" writes the quotient,
// ties (half a hundredth, such as 1 dot at 8 dots a millimetre) included, at whole and
// fractional resolutions.
TEST(JobDump, MillimetresRoundAsPrintfDoes) {
    for (const double dotsPerMm : {8.0, 12.0, 24.0, 40.0, 47.0, 7.87}) {
        SCOPED_TRACE(dotsPerMm);
        std::string label;
        for (int h = 0; h <= 4000; ++h) {
            char command[16];
            std::snprintf(command, sizeof command, "\x1BH%04d", h);
            label += command;
        }
        std::ostringstream out;
        JobDump dump(out, dotsPerMm, CodePage("CP950"), false);
        dump.Feed(test::OneLabel(label));
        dump.Finish();
        const std::string text = out.str();
        for (int dots = -1; dots < 4000; dots += dots < 100 ? 1 : 7) {
            char want[64];
            std::snprintf(want, sizeof want, " across %d dots (%.2f mm)\n", dots, dots / dotsPerMm);
            ASSERT_NE(text.find(want), std::string::npos) << want;
        }
    }
}

}  // namespace
}  // namespace quern
