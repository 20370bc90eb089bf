// Reads a job's command stream the way the printer does and draws every label as a picture,
// one dot a pixel. What cannot be drawn exactly (the resident fonts' shapes, unknown
// commands, RFID writes) is listed in the label's legend. The interpreter only reads the
// bytes; it never changes them.
#pragma once

#include <cstddef>
#include <string_view>

#include "interpreter/command_reader.h"
#include "interpreter/preview_state.h"

namespace quern {

class PreviewInterpreter {
  public:
    PreviewInterpreter(PreviewGeometry geometry, CodePage codePage, PreviewLabelSink& sink);
    ~PreviewInterpreter();
    PreviewInterpreter(const PreviewInterpreter&) = delete;
    PreviewInterpreter& operator=(const PreviewInterpreter&) = delete;

    // Keeps the list of what each label draws (PreviewLabel::objects), for a check that reads
    // it; up to about `maxBytes` a label, past which the label's legend says the list is cut.
    // Without it the list stays empty: nothing else reads it.
    void KeepDrawnObjects(std::size_t maxBytes = kMaxDrawnObjectBytes);
    static constexpr std::size_t kMaxDrawnObjectBytes = std::size_t{8} << 20;

    // Draws resident-font text with FACE, which outlives the interpreter and which other
    // interpreters may use at the same time, rather than with a face of its own.
    void ShareFace(MonoFace& face);

    void Feed(std::string_view bytes);
    void Finish();

    // For a job that does not set its label size (ESC "A1"): SIZEOF gives the size of label
    // N in dots, or nothing for the geometry's own.
    void InferLabelSize(std::function<std::optional<std::pair<int, int>>(std::int64_t)> sizeOf);
    // Whether the job has set its label size so far.
    bool LabelSizeStated() const;

  private:
    // Looks the command up in the table of handlers (command_handlers.cpp).
    void Command(const RawCommand& command);
    void Stray();

    PreviewState state_;
    CommandReader reader_;
};

}  // namespace quern
