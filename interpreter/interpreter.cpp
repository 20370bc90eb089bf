/*
 * Feeds a job's bytes to a reader that calls back with each command or stray byte, and passes each
 * command inside a label frame to the handlers for its first byte. Handlers share one
 * PreviewState, where settings, canvas and notes build up. Options such as the shared face belong
 * before Feed, and Finish comes last, as it delivers the job's notes.
 */
#include "interpreter/interpreter.h"

#include "commands/codes.h"
#include "interpreter/command_handlers.h"

namespace quern {

PreviewInterpreter::PreviewInterpreter(PreviewGeometry geometry, CodePage codePage,
                                       PreviewLabelSink& sink)
    : state_(geometry, std::move(codePage), sink),
      reader_([this](const RawCommand& c) { Command(c); }, [this](std::size_t) { Stray(); }) {}

PreviewInterpreter::~PreviewInterpreter() = default;

void PreviewInterpreter::ShareFace(MonoFace& face) {
    state_.sharedFace = &face;
}

void PreviewInterpreter::Feed(std::string_view bytes) {
    reader_.Feed(bytes);
}

void PreviewInterpreter::Finish() {
    // The reader finishes first, as it may still hand over a command that changes inFrame or
    // labels.
    reader_.Finish();
    PreviewState& p = state_;
    if (p.inFrame)
        p.JobNote(Message("Q633"));
    if (p.labels == 0)
        p.JobNote(Message("Q634"));
    p.sink.FinishCoded(p.jobNotes, p.jobNoteMessages);
}

void PreviewInterpreter::Command(const RawCommand& command) {
    PreviewState& p = state_;
    const std::string_view body = command.body;
    if (body.empty())
        return;
    p.commandOffset = command.offset;
    // Runs before the frame tests, so it sees commands outside a frame too.
    p.exposure = p.rfidSecrets.Next(command);
    if (OpensLabelFrame(body)) {
        p.StartFrame();
        return;
    }
    if (!p.inFrame)
        return;  // outside ESC A ... ESC Z the printer takes nothing
    if (command.cut && body.substr(0, code::kGraphic.size()) != code::kGraphic)
        p.Note(Message("Q628", {{"command", p.Quoted(body)}}));
    for (const CommandHandler& handler : CommandHandlersFor(static_cast<unsigned char>(body[0]))) {
        // Several handlers may match one code; the first to return true ends the search, and false
        // leaves the command to the next.
        if (body.substr(0, handler.code.size()) == handler.code &&
            handler.read(p, command, body.substr(handler.code.size())))
            return;
    }
    p.Unknown(body);
}

void PreviewInterpreter::InferLabelSize(
    std::function<std::optional<std::pair<int, int>>(std::int64_t)> sizeOf) {
    state_.inferredSize = std::move(sizeOf);
}

bool PreviewInterpreter::LabelSizeStated() const {
    return state_.sizeWidth > 0 || state_.sizeHeight > 0;
}

void PreviewInterpreter::KeepDrawnObjects(std::size_t maxBytes) {
    state_.maxDrawnBytes = maxBytes;
}

void PreviewInterpreter::Stray() {
    if (state_.inFrame)
        state_.Note(Message("Q629"));
}

}  // namespace quern
