// The program's one error type: a message for the user, as its code and parts. Only the
// entry points catch it.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/message.h"

namespace quern {

class QuernError : public std::runtime_error {
  public:
    // what() is the message's text in the process's language, without its code.
    explicit QuernError(Message message)
        : std::runtime_error(message.Text()), message_(std::move(message)) {}
    explicit QuernError(MessageId id, std::initializer_list<MessagePart> parts = {})
        : QuernError(Message(id, parts)) {}

    const Message& message() const { return message_; }
    std::string_view Code() const { return message_.Code(); }
    std::string Part(std::string_view name) const { return message_.Part(name); }

  private:
    Message message_;
};

// The message of an exception that may not be a QuernError (an allocation that failed, a
// library's own exception): Q902 with its what().
Message MessageOf(const std::exception& e);

// "'%s' is not a valid integer value"
[[noreturn]] void ThrowNotAnInteger(std::string_view text);
// "List index out of bounds (%d)"
[[noreturn]] void ThrowListIndex(long long index);

}  // namespace quern
