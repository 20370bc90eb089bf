// What the interpreter knows while it reads a job (the settings that last over the job and
// those of the label frame being read), and the drawing steps its command handlers share.
// Each handler reads one command into it; they are defined in the draw_*.cpp files and listed
// in one table (command_handlers.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/canvas.h"
#include "interpreter/command_reader.h"
#include "interpreter/drawn_object.h"
#include "interpreter/rfid_secrets.h"
#include "platform/message.h"
#include "platform/text/codepage.h"

namespace quern {

class MonoFace;
struct ModuleGrid;

// The picture's frame when the job does not set the label size itself (ESC "A1").
struct PreviewGeometry {
    // The print area in dots: the label and, at its left, the columns outside it.
    int width = 0;
    int height = 0;
    // Columns at the left of the print area that lie outside the physical label.
    int labelLeft = 0;
    // Dots per millimetre of the printer (the resident fonts' cells grow with it).
    double dotsPerMm = 8.0;
    // A label whose side is larger than this many dots is refused (at most kMaxPreviewDots).
    int maxSide = 20000;
    // The size is the label's (--label-size): a job that sets a print area of its height and
    // wider holds the label at its right, as the printers that are given the print width do.
    bool labelSizeGiven = false;
};

// No picture side is ever larger than this.
inline constexpr int kMaxPreviewDots = 20000;

struct PreviewLabel {
    std::int64_t number = 0;      // 1-based, in job order
    std::int64_t quantity = 0;    // ESC "Q"
    std::uint64_t endOffset = 0;  // where its end command (ESC "Z") begins in the stream
    const PreviewCanvas* canvas = nullptr;
    int labelLeft = 0;
    std::vector<std::string> legend;      // UTF-8
    std::vector<Message> legendMessages;  // the message of each line
    // The lines of the legend that say how the preview draws (a font approximated), the same
    // whatever the label: a contact sheet shows them once.
    std::vector<std::string> renderingNotes;
    // What was drawn, in command order; only when the interpreter keeps it
    // (PreviewInterpreter::KeepDrawnObjects).
    std::vector<DrawnObject> objects;
};

// Receives the labels as each one completes.
class PreviewLabelSink {
  public:
    virtual ~PreviewLabelSink() = default;
    virtual void Label(const PreviewLabel& label) = 0;
    // The end of the job, with notes on the job as a whole (UTF-8).
    virtual void Finish(const std::vector<std::string>& notes) = 0;
    // The same with the message of each note; a sink that keeps the messages has its own.
    virtual void FinishCoded(const std::vector<std::string>& notes,
                             const std::vector<Message>& /*messages*/) {
        Finish(notes);
    }
};

// The symbol whose data the next two-dimensional data command carries.
enum class PendingSymbol { kNone, kQrCode, kMicroPdf417 };

struct PreviewState {
    PreviewState(PreviewGeometry geometry, CodePage codePage, PreviewLabelSink& sink);
    ~PreviewState();
    PreviewState(const PreviewState&) = delete;
    PreviewState& operator=(const PreviewState&) = delete;

    // ---- steps the handlers share (preview_state.cpp unless named) ----

    // Opens a label frame (ESC "A"): the frame's settings start afresh.
    void StartFrame();
    // The label's picture, white, at the size in force; raises for sizes it cannot draw.
    void EnsureCanvas();
    // Notes the command (its bytes after ESC) as one the preview does not read.
    void Unknown(std::string_view body);

    // Drawing in the current object's upright coordinates.
    void FillLocal(std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1);
    // FillLocal of each rectangle, in order, at once where they span the same rows.
    void FillBarsLocal(std::span<const DotRect> local);
    // Draws the text in cells from (u, v) of the current object (draw_text.cpp).
    void DrawText(std::string_view text, int cellWidth, int cellHeight, const std::string& what,
                  std::int64_t u = 0, std::int64_t v = 0);
    // Rows of modules, each row as high as rowHeights says.
    void DrawRows(const ModuleGrid& grid, int moduleWidth, const std::vector<int>& rowHeights,
                  const std::string& what);
    // Notes the object when the rectangle (its upright extent) reaches outside the label.
    void CheckInside(const DotRect& local, const std::string& what);
    // Draws a box with a cross and the data where a symbol cannot be drawn, and records the
    // symbol (its `problem` says why) under `kind`.
    void Placeholder(int width, int height, std::string_view text, const Message& note,
                     DrawnObject symbol, std::string kind);

    // Records what the current command drew over the rectangle (its upright extent).
    DrawnObject& Drawn(DrawnClass drawnClass, std::string kind, const DotRect& local);
    // The same for a symbol whose data and symbology are filled in.
    void RecordSymbol(DrawnObject symbol, std::string kind, const DotRect& local);
    // Whether one more drawn object of that many bytes is kept; notes the cut once.
    bool RoomForDrawn(std::size_t bytes);

    // Adds a line to the legend, and the job's note NOTE once; where the command may hold an RFID
    // write's codes (RfidSecrets), any line is replaced by one that quotes nothing.
    void Note(const Message& note);
    void JobNote(const Message& note);
    // A line of the legend on how the preview draws, not on the label (PreviewLabel).
    void RenderingNote(const Message& note);
    // Notes that the canvas's work budget is spent and drawing was skipped.
    void NoteOverBudget();
    std::string Shown(std::string_view bytes) const;
    // A command's bytes (after ESC) as a note quotes them: of an RFID write its EPC only, and
    // nothing of a command that may hold a write's codes (RfidSecrets).
    std::string Quoted(std::string_view body) const;
    MonoFace& Face();

    // ---- the state ----

    PreviewGeometry geometry;
    CodePage codePage;
    PreviewLabelSink& sink;
    std::unique_ptr<MonoFace> face;
    MonoFace* sharedFace = nullptr;  // when set, Face() is this one (PreviewInterpreter::ShareFace)

    // The ink of recent graphics by their exact bytes (draw_graphics.cpp), so that a graphic
    // sent the same on every label (a logo, a constant text drawn by the host) is read once.
    struct GraphicInk {
        std::int64_t across = 0;  // bytes a row
        std::string data;
        std::vector<InkRun> runs;  // in the graphic's own rows and dots
        DotRect extent;            // of the ink; empty without any
        RunsCharge charge;         // of the runs, for PreviewCanvas::FillGraphic
    };
    std::vector<GraphicInk> graphicInk;  // the latest last

    // Lasting over the job.
    std::int64_t sizeWidth = 0, sizeHeight = 0;  // ESC "A1"; 0 when not set
    std::int64_t baseX = 0, baseY = 0;
    std::int64_t labels = 0;
    std::vector<std::string> jobNotes;
    std::vector<Message> jobNoteMessages;
    std::size_t maxDrawnBytes = 0;  // 0: no drawn objects kept
    // For a job that does not set its label size: the size of label N (1-based) in dots,
    // when it is known; the geometry's size otherwise.
    std::function<std::optional<std::pair<int, int>>(std::int64_t)> inferredSize;
    bool sizeInferredNoted = false;

    // One frame (ESC "A" to ESC "Z").
    bool inFrame = false;
    bool hasQuantity = false;
    std::int64_t quantity = 0;
    bool canvasReady = false;
    int labelLeft = 0;
    PreviewCanvas canvas;
    std::vector<std::string> legend;
    std::vector<Message> legendMessages;
    std::vector<DrawnObject> drawn;
    std::size_t drawnBytes = 0;
    bool drawnCut = false;
    DrawnObject notKept;              // what Drawn() fills when the object is not kept
    std::uint64_t commandOffset = 0;  // of the command being read
    std::set<std::string> legendSeen;
    std::vector<std::string> renderingNotes;
    std::int64_t legendDropped = 0;  // lines beyond the legend's limit
    Placement at;
    int magH = 1, magV = 1, pitch = 0;
    int outlineWidth = 0, outlineHeight = 0;
    int narrowSpace = 1, wideSpace = 2, narrowBar = 1, wideBar = 2;
    char varType = 0;  // the type character of ESC "BT"
    PendingSymbol pendingSymbol = PendingSymbol::kNone;
    std::string pendingSymbolParams;
    bool pendingMatrix = false;
    std::string matrixParams;
    // How much of the command being read its notes may show.
    RfidSecrets rfidSecrets;
    RfidExposure exposure = RfidExposure::kWhole;
};

// Reads one command whose code has been matched; `params` are the bytes after the code.
// False when the command is not of the form the handler reads: the dispatch then tries the
// handlers of shorter codes, and at last notes the command as unknown.
using CommandHandlerFn = bool(PreviewState& p, const RawCommand& command, std::string_view params);

}  // namespace quern
