/*
 * Wraps foreign exceptions in a Message, passes a QuernError's own message through unchanged, and
 * raises the shared errors for bad integers and list indexes.
 */
#include "platform/error.h"

namespace quern {

Message MessageOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const QuernError*>(&e))
        return error->message();
    return Message("Q902", {{"call", "quern"}, {"reason", e.what()}});
}

void ThrowNotAnInteger(std::string_view text) {
    throw QuernError("Q106", {{"value", text}});
}

void ThrowListIndex(long long index) {
    throw QuernError("Q107", {{"index", index}});
}

}  // namespace quern
