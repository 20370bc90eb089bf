// The program's one error type: a message for the user. Only the entry point catches it.
#pragma once

#include <stdexcept>
#include <string>

namespace quern {

class QuernError : public std::runtime_error {
  public:
    explicit QuernError(const std::string& message) : std::runtime_error(message) {}
};

// "'%s' is not a valid integer value"
[[noreturn]] void ThrowNotAnInteger(std::string_view text);
// "List index out of bounds (%d)"
[[noreturn]] void ThrowListIndex(long long index);

}  // namespace quern
