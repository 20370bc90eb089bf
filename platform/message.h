// A message for the user as data: its code (the one quern(1) lists it under) and its parts
// (file names, numbers, sections, the system's reason). Its text is made in one place, from
// the code's text in kMessages (platform/message_table.h) and the parts, in the reader's
// language: Traditional Chinese as the table holds it, or English from the catalogue.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_table.h"

namespace quern {

enum class Language { kChinese, kEnglish };

// The row of kMessages a code names; a code the table lacks does not compile.
class MessageId {
  public:
    // Made from a code as it is written where the message is raised: MessageId("Q114").
    consteval MessageId(const char* code) : row_(MessageRow(code)) {}
    // The id of a row, and of a code read at run time (from a stored job): none when the
    // table lacks it.
    static MessageId OfRow(std::size_t row) { return MessageId(row, 0); }
    static std::optional<MessageId> Find(std::string_view code);
    const MessageEntry& Entry() const { return kMessages[row_]; }

  private:
    MessageId(std::size_t row, int) : row_(row) {}
    std::size_t row_;
};

class Message;

// One named part; its value is a text, a number, or a message of its own (made in the same
// language as the message it is a part of).
struct MessagePart {
    MessagePart(const char* name, std::string value) : name(name), value(std::move(value)) {}
    MessagePart(const char* name, std::string_view value) : name(name), value(value) {}
    MessagePart(const char* name, const char* value) : name(name), value(value) {}
    MessagePart(const char* name, long long value) : name(name), value(std::to_string(value)) {}
    MessagePart(const char* name, long value) : name(name), value(std::to_string(value)) {}
    MessagePart(const char* name, int value) : name(name), value(std::to_string(value)) {}
    MessagePart(const char* name, unsigned long value) : name(name), value(std::to_string(value)) {}
    MessagePart(const char* name, unsigned value) : name(name), value(std::to_string(value)) {}
    MessagePart(const char* name, const Message& value);

    std::string name;
    std::string value;                       // when not a message
    std::shared_ptr<const Message> message;  // when a message
};

// English texts of the catalogue, by their Chinese text (its message id).
class MessageCatalogue {
  public:
    // Reads a compiled catalogue (.mo); an unreadable file gives an empty catalogue.
    static MessageCatalogue Load(const std::string& path);
    // The English text, or nullptr when the catalogue has none.
    const char* Find(std::string_view chinese) const;
    bool Empty() const { return texts_.empty(); }

  private:
    std::map<std::string, std::string, std::less<>> texts_;
};

class Message {
  public:
    Message(MessageId id, std::initializer_list<MessagePart> parts = {});

    std::string_view Code() const { return entry_->code; }
    const std::vector<MessagePart>& Parts() const { return parts_; }
    // A part's value ("" when there is no such part; a message part gives its code).
    std::string Part(std::string_view name) const;
    void Add(MessagePart part) { parts_.push_back(std::move(part)); }
    // Says where the message arose (the record and section of a job): CONTEXT's text follows
    // the message's, and its parts are the message's parts too.
    void SetContext(const Message& context);
    const Message* Context() const { return context_.get(); }

    // The text in the process's language (SetUpMessages) or in the one given; English from
    // the catalogue, the Chinese text where it has none.
    std::string Text() const;
    std::string Text(Language language, const MessageCatalogue& catalogue) const;
    // The text with its parts in braces, as the table or the catalogue has it.
    std::string_view Form(Language language, const MessageCatalogue& catalogue) const;
    // "Q114: " and the text.
    std::string CodedText() const { return std::string(Code()) + ": " + Text(); }

  private:
    const MessageEntry* entry_;
    std::vector<MessagePart> parts_;
    std::shared_ptr<const Message> context_;
};

// The language and catalogue of the process, as SetUpMessages chose them at start-up (Chinese,
// with no catalogue, until then).
Language ProcessLanguage();
const MessageCatalogue& ProcessCatalogue();
// Set once, by SetUpMessages, before any thread starts: the catalogue itself, or the file it
// is read from when first asked for.
void SetProcessMessages(Language language, MessageCatalogue catalogue);
void SetProcessMessages(Language language, std::string cataloguePath);

// A language a browser asks for in Accept-Language ("en-GB,en;q=0.9", "zh-TW"): the first
// of English and Chinese that it names, by its weights; FALLBACK when it names neither.
Language LanguageOfAcceptLanguage(std::string_view header, Language fallback);

}  // namespace quern
