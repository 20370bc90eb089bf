// Test helpers for the program's messages: a message is asserted by its code and its parts,
// never by its wording.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/message.h"

namespace quern::test {

// Whether ERR (a run's standard error) is the message line "quern: CODE: ..." (a command-line
// mistake adds its second line) and holds each of PARTS.
inline testing::AssertionResult IsMessage(const std::string& err, const std::string& code,
                                          const std::vector<std::string>& parts = {}) {
    const std::string head = "quern: " + code + ": ";
    if (err.rfind(head, 0) != 0)
        return testing::AssertionFailure() << "not a " << code << " message: " << err;
    const std::size_t end = err.find('\n');
    const bool usage = code.size() == 4 && code.compare(0, 2, "Q0") == 0;
    if (end == std::string::npos ||
        (!usage && end + 1 != err.size() && err.find("\r\n") == std::string::npos))
        return testing::AssertionFailure() << "not one line: " << err;
    for (const std::string& part : parts) {
        if (err.find(part) == std::string::npos)
            return testing::AssertionFailure() << "no part '" << part << "' in: " << err;
    }
    return testing::AssertionSuccess();
}

// Whether ERR is the one line said on success: "quern: ", the labels, "-> " and where they
// went, and for a queue " (" ... JOB ")", the print server's number of the job.
inline testing::AssertionResult IsSuccessLine(const std::string& err, long long labels,
                                              const std::string& destination, int job = 0) {
    const std::string head = "quern: " + std::to_string(labels) + " ";
    const std::string place = "-> " + destination;
    const std::string tail = job > 0 ? " " + std::to_string(job) + ")\n" : "\n";
    if (err.rfind(head, 0) != 0 || err.find('\n') + 1 != err.size() ||
        err.find(place) == std::string::npos ||
        err.compare(err.size() - tail.size(), tail.size(), tail) != 0 ||
        err.size() < head.size() + place.size() + tail.size())
        return testing::AssertionFailure() << "not the success line of " << labels << " labels to "
                                           << destination << ": " << err;
    return testing::AssertionSuccess();
}

// Whether TEXT holds the piece ID (a row of the table without a code, in the default
// language): each stretch of its text between the parts, in order.
inline bool HoldsPiece(const std::string& text, MessageId id) {
    const std::string_view form = Message(id).Form(Language::kChinese, MessageCatalogue());
    std::size_t at = 0, from = 0;
    while (from < form.size()) {
        const std::size_t open = std::min(form.find('{', from), form.size());
        const std::string_view stretch = form.substr(from, open - from);
        if (!stretch.empty()) {
            at = text.find(stretch, at);
            if (at == std::string::npos)
                return false;
            at += stretch.size();
        }
        const std::size_t close = form.find('}', open);
        from = close == std::string_view::npos ? form.size() : close + 1;
    }
    return true;
}

// The build's English catalogue, beside the binary.
inline const MessageCatalogue& EnglishCatalogue() {
    static const MessageCatalogue catalogue = MessageCatalogue::Load(
        (std::filesystem::path(QUERN_BINARY).parent_path() / "locale/en/LC_MESSAGES/quern.mo")
            .string());
    return catalogue;
}

// Has the test's own process make its texts in English while in scope, as the program does
// under an English locale (no thread may run meanwhile).
class EnglishInScope {
  public:
    EnglishInScope() { SetProcessMessages(Language::kEnglish, EnglishCatalogue()); }
    ~EnglishInScope() { SetProcessMessages(Language::kChinese, MessageCatalogue()); }
    EnglishInScope(const EnglishInScope&) = delete;
    EnglishInScope& operator=(const EnglishInScope&) = delete;
};

// Whether the UTF-8 text holds a CJK character (an ideograph or CJK punctuation).
inline bool HasCjk(const std::string& text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        // U+3000 to U+9FFF and U+FF00 to U+FFEF: E3 80 .. E9 BF, EF BC .. EF BF
        if ((b0 >= 0xE3 && b0 <= 0xE9) || (b0 == 0xEF && b1 >= 0xBC))
            return true;
    }
    return false;
}

}  // namespace quern::test
