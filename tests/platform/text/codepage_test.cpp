#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace quern {
namespace {

TEST(CodePageToUnicode, ConvertsAndMarksBytesThatAreNoCharacter) {
    struct Case {
        const char* what;
        const char* codePage;
        std::string bytes;
        std::u32string want;
    };
    const Case cases[] = {
        {"Big5 Chinese and ASCII", "CP950", "\xa4\xa4\xa4\xe5 A&B", U"中文 A&B"},
        {"Big5 face name", "CP950", "\xb2\xd3\xa9\xfa\xc5\xe9", U"細明體"},
        {"a NUL byte is kept", "CP950", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"a lead byte at the end", "CP950", "ab\xa4", U"ab?"},
        {"a pair that is no Big5 character", "CP950", "a\xa3\xc0z", U"a?z"},
        {"UTF-8", "UTF-8", "\xe4\xb8\xad\xe6\x96\x87", U"中文"},
        {"broken UTF-8: a ? for each bad byte", "UTF-8", "\xe4\xb8x", U"??x"},
        {"single-byte", "CP1252", "\x80 \xe9", U"€ é"},
        // ASCII bytes alone go straight through only where the code page keeps them.
        {"Shift-JIS keeps not every ASCII byte", "SHIFT_JIS", "a\\~", U"a¥‾"},
        {"EBCDIC keeps no ASCII byte", "IBM037", "@@", U"  "},
        {"UTF-16 takes ASCII bytes in pairs", "UTF-16LE", std::string("a\0b", 3), U"a?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.want, CodePage(c.codePage).ToUnicode(c.bytes));
    }
}

TEST(CodePageToUnicode, UnknownCodePageIsAnError) {
    try {
        CodePage("NO-SUCH-PAGE").ToUnicode("abc");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_STREQ("無法轉換字碼頁 NO-SUCH-PAGE", e.what());
    }
}

// The converter is kept from one text to the next: no text may inherit what the last one
// left (a shift state, a bad byte), and a code page that is copied or assigned converts as
// its new self.
TEST(CodePageToUnicode, EachTextConvertsOnItsOwn) {
    CodePage jis("ISO-2022-JP");
    EXPECT_EQ(U"亜", jis.ToUnicode("\x1b$B\x30\x21"));  // ends in the double-byte state
    EXPECT_EQ(U"0!", jis.ToUnicode("\x30\x21"));
    CodePage big5("CP950");
    EXPECT_EQ(U"ab?", big5.ToUnicode("ab\xa4"));
    EXPECT_EQ(U"中", big5.ToUnicode("\xa4\xa4"));
    const CodePage copy = big5;
    EXPECT_EQ(U"中", copy.ToUnicode("\xa4\xa4"));
    big5 = CodePage("UTF-8");
    EXPECT_EQ(U"中", big5.ToUnicode("\xe4\xb8\xad"));
    EXPECT_EQ(U"文", copy.ToUnicode("\xa4\xe5"));
    // What a code page does with ASCII is found out again after an assignment.
    CodePage page("CP950");
    EXPECT_EQ(U"@", page.ToUnicode("@"));
    page = CodePage("IBM037");
    EXPECT_EQ(U" ", page.ToUnicode("@"));
}

TEST(CodePageToUnicode, FontLanguageFollowsTheCodePage) {
    EXPECT_EQ("zh-tw", CodePage("CP950").FontLanguage());
    EXPECT_EQ("zh-tw", CodePage("big5").FontLanguage());
    EXPECT_EQ("zh-cn", CodePage("GBK").FontLanguage());
    EXPECT_EQ("", CodePage("CP1252").FontLanguage());
}

TEST(Utf8FromUnicode, EncodesEveryLength) {
    EXPECT_EQ("A\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", Utf8FromUnicode(U"Aé中😀"));
    EXPECT_EQ("\xef\xbf\xbd", Utf8FromUnicode(std::u32string(1, char32_t{0xD800})));
}

}  // namespace
}  // namespace quern
