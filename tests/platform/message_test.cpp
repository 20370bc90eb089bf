// The messages: every code made once in both languages, the texts fixed since the first
// version, and how a message is made from its parts.
#include "platform/message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/error.h"
#include "support/messages.h"

namespace quern::test {
namespace {

// The build's English catalogue, beside the binary.
const MessageCatalogue& English() {
    // Loaded at the first call and kept until the program ends, so the tests share one catalogue
    // and the file is read once. The path is built from the directory that holds QUERN_BINARY, a
    // macro that has to be defined when this is compiled.
    static const MessageCatalogue catalogue = MessageCatalogue::Load(
        (std::filesystem::path(QUERN_BINARY).parent_path() / "locale/en/LC_MESSAGES/quern.mo")
            .string());
    return catalogue;
}

// Walks the whole table by row, so a code added to kMessages is tested with no change here. The
// placeholders in the entry's own text decide which parts its message is given.
TEST(Messages, EveryCodeInBothLanguages) {
    ASSERT_FALSE(English().Empty()) << "the build's catalogue is missing";
    // A placeholder is one or more word characters in braces. Group 1 is the name without them:
    // "{line}" gives "line".
    static const std::regex part(R"(\{(\w+)\})");
    for (std::size_t row = 0; row < std::size(kMessages); ++row) {
        const MessageEntry& entry = kMessages[row];
        SCOPED_TRACE(entry.code);
        Message message(MessageId::OfRow(row));
        std::vector<std::string> names;
        // The regex iterator keeps iterators into the string it walks, so the text needs a named
        // copy that outlives the loop.
        const std::string form = entry.text;
        for (auto it = std::sregex_iterator(form.begin(), form.end(), part);
             it != std::sregex_iterator(); ++it) {
            names.push_back((*it)[1]);
            // Each part's value is its own name in angle brackets, so "{line}" should come out as
            // "<line>" and a failed search below tells which part a text has lost.
            message.Add({names.back().c_str(), "<" + names.back() + ">"});
        }
        const std::string chinese = message.Text(Language::kChinese, English());
        const std::string english = message.Text(Language::kEnglish, English());
        EXPECT_FALSE(HasCjk(english)) << english;
        for (const std::string& name : names) {
            EXPECT_NE(chinese.find("<" + name + ">"), std::string::npos) << chinese;
            EXPECT_NE(english.find("<" + name + ">"), std::string::npos) << english;
        }
        // The names come from the table's text alone, so a placeholder spelt differently in the
        // catalogue never gets a value. A brace left in the finished text gives it away.
        EXPECT_EQ(chinese.find('{'), std::string::npos) << chinese;
        EXPECT_EQ(english.find('{'), std::string::npos) << english;
    }
}

// The texts that callers have matched since the first version stay byte for byte.
TEST(Messages, FixedTextsStayAsTheyWere) {
    struct Case {
        Message message;
        const char* text;
    };
    // Parts take text and integers alike: an index of -1 comes out as "(-1)", and an empty value
    // still leaves its two quotes standing.
    const Case cases[] = {
        {Message("Q101", {{"name", "SET.INI"}, {"places", "/opt/SET.INI, SET.INI"}}),
         "找不到Ini檔 IniName=SET.INI (找過: /opt/SET.INI, SET.INI)"},
        {Message("Q102", {{"name", "BARCODE.TXT"}, {"places", "BARCODE.TXT"}}),
         "找不到文字檔 FileName=BARCODE.TXT (找過: BARCODE.TXT)"},
        {Message("Q109", {{"name", "./dm.txt"}, {"places", "./dm.txt"}}),
         "找不到資料檔 ./dm.txt (找過: ./dm.txt)"},
        {Message("Q303"), "PCX圖檔 要為單色"},
        {Message("Q501", {{"name", "lab"}}), "找不到印表機 \"lab\""},
        {Message("Q502", {{"name", "lab3"}, {"queues", "lab\r\nspare\r\n"}}),
         "RAW Print 找不到印表機:lab3\r\nlab\r\nspare\r\n"},
        {Message("Q106", {{"value", ""}}), "'' is not a valid integer value"},
        {Message("Q107", {{"index", -1}}), "List index out of bounds (-1)"},
        {Message("Q108", {{"section", "T1"}}), "format error: [T1]"},
        {Message("Q301"), "Bitmap image is not valid"},
        {Message("Q302"), "Stream read error"},
        {Message("Q114"), "資料含有 ESC 位元組 (0x1B), 不能放進以 ESC 結束的指令"},
        {Message("Q111", {{"field", "H"}, {"value", 10000}, {"max", 9999}}),
         "指令欄位 H 的值 10000 超出範圍 0 至 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.message.Text(Language::kChinese, English()), c.text);
        if (!HasCjk(c.text)) {  // a text fixed in English is the same in English
            EXPECT_EQ(c.message.Text(Language::kEnglish, English()), c.text);
        }
    }
}

TEST(Messages, PartsContextAndNestedMessages) {
    Message reason("Q509", {{"seconds", "30"}});
    // A message can itself be a part. Its wording is chosen only when Text is called, so Q509
    // comes out in Chinese or in English along with the Q504 around it.
    Message message("Q504", {{"server", "/run/cups.sock"}, {"reason", reason}});
    message.SetContext(Message("record-section", {{"line", 7}, {"section", "B1"}}));
    EXPECT_EQ(message.Code(), "Q504");
    EXPECT_EQ(message.Part("server"), "/run/cups.sock");
    EXPECT_EQ(message.Part("reason"), "Q509");  // a message part gives its code
    EXPECT_EQ(message.Part("line"), "7");       // the context's parts are the message's too
    EXPECT_EQ(message.Part("none"), "");
    // The context follows the message in brackets, in the same language, and the nested reason
    // stands where its placeholder was.
    EXPECT_EQ(message.Text(Language::kChinese, English()),
              "無法取得印表機清單 /run/cups.sock: 列印伺服器 30 秒沒有回應要求 (資料檔第 7 行, "
              "區段 [B1])");
    EXPECT_EQ(message.Text(Language::kEnglish, English()),
              "cannot get the list of printers from /run/cups.sock: the print server did not "
              "answer a request for 30 seconds (line 7 of the data file, section [B1])");

    const QuernError error("Q113", {{"section", "T1"}, {"key", "Pitch"}, {"value", 99999}});
    EXPECT_EQ(error.Code(), "Q113");
    EXPECT_EQ(error.Part("key"), "Pitch");
    // An exception that is not a QuernError carries no code of its own; a plain runtime_error is
    // reported under Q902.
    EXPECT_EQ(MessageOf(std::runtime_error("boom")).Code(), "Q902");
}

TEST(Messages, BrowsersLanguage) {
    struct Case {
        const char* header;
        Language fallback;
        Language want;
    };
    // Wherever the header names a known language, the fallback is the other one, so a right answer
    // cannot come from the fallback by chance. In the third row zh wins with 0.7 against 0.5
    // although en stands first. Case and outer spaces do not matter, but the whole primary tag
    // must match.
    const Case cases[] = {
        {"en-GB,en;q=0.9", Language::kChinese, Language::kEnglish},
        {"zh-TW,zh;q=0.9,en;q=0.8", Language::kEnglish, Language::kChinese},
        {"fr-FR,en;q=0.5,zh;q=0.7", Language::kEnglish, Language::kChinese},
        {"fr,de", Language::kEnglish, Language::kEnglish},
        {"fr,de", Language::kChinese, Language::kChinese},
        {"", Language::kChinese, Language::kChinese},
        {"english, zhx", Language::kChinese, Language::kChinese},  // not a language of ours
        {" EN ", Language::kChinese, Language::kEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(LanguageOfAcceptLanguage(c.header, c.fallback), c.want);
    }
}

}  // namespace
}  // namespace quern::test
