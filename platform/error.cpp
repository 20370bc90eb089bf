/*
 * Builds the two shared error texts and throws them as QuernError, so neither function returns.
 */
#include "platform/error.h"

namespace quern {

void ThrowNotAnInteger(std::string_view text) {
    throw QuernError("'" + std::string(text) + "' is not a valid integer value");
}

void ThrowListIndex(long long index) {
    throw QuernError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace quern
