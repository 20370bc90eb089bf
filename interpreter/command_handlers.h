// The commands the preview reads inside a label frame, each code with its handler.
#pragma once

#include <span>
#include <string_view>

#include "interpreter/preview_state.h"

namespace quern {

struct CommandHandler {
    std::string_view code;
    CommandHandlerFn* read = nullptr;
};

// The rows whose code begins with the byte FIRST, longest code first, so that a command is
// read by the handler of its longest code that recognises it.
std::span<const CommandHandler> CommandHandlersFor(unsigned char first);

}  // namespace quern
