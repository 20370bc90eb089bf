// Reads a job's command stream the way the printer does and draws every label as a picture,
// one dot a pixel. What cannot be drawn exactly (the resident fonts' shapes, unknown
// commands, RFID writes) is listed in the label's legend. The interpreter only reads the
// bytes; it never changes them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "preview/canvas.h"
#include "preview/commandreader.h"
#include "preview/drawn_object.h"
#include "preview/rfid_secrets.h"

namespace quern {

class MonoFace;
struct ModuleGrid;
struct ZintRequest;

// The picture's frame when the job does not set the label size itself (ESC "A1").
struct PreviewGeometry {
    // The print area in dots: the label and, at its left, the columns outside it.
    int width = 0;
    int height = 0;
    // Columns at the left of the print area that lie outside the physical label.
    int labelLeft = 0;
    // Dots per millimetre of the printer (the resident fonts' cells grow with it).
    double dotsPerMm = 8.0;
};

// A picture side larger than this is refused.
inline constexpr int kMaxPreviewDots = 20000;

struct PreviewLabel {
    std::int64_t number = 0;    // 1-based, in job order
    std::int64_t quantity = 0;  // ESC "Q"
    const PreviewCanvas* canvas = nullptr;
    int labelLeft = 0;
    std::vector<std::string> legend;  // UTF-8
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
};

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

    void Feed(std::string_view bytes);
    void Finish();

  private:
    // Reads one command whose code has been matched; `params` are the bytes after the code.
    // False when the command is not of the form the handler reads: the dispatch then tries
    // the handlers of shorter codes, and at last notes the command as unknown.
    using Handler = bool (PreviewInterpreter::*)(const RawCommand& command,
                                                 std::string_view params);
    struct CommandHandler {
        std::string_view code;
        Handler read = nullptr;
    };
    // The commands read inside a label frame, longest code first (interpreter.cpp).
    static std::span<const CommandHandler> Handlers();

    // Element widths in dots of a linear barcode.
    struct LinearWidths {
        int narrowBar, wideBar, narrowSpace, wideSpace, gap, module;
    };

    void Command(const RawCommand& command);
    void Stray();
    void Unknown(std::string_view body);

    // Frame and settings (interpreter.cpp).
    void StartFrame();
    bool LabelEnd(const RawCommand& command, std::string_view params);
    bool Quantity(const RawCommand& command, std::string_view params);
    bool LabelSize(const RawCommand& command, std::string_view params);
    bool BaseReference(const RawCommand& command, std::string_view params);
    bool Horizontal(const RawCommand& command, std::string_view params);
    bool Vertical(const RawCommand& command, std::string_view params);
    bool Direction(const RawCommand& command, std::string_view params);
    bool Magnification(const RawCommand& command, std::string_view params);
    bool Pitch(const RawCommand& command, std::string_view params);
    bool ZeroSlash(const RawCommand& command, std::string_view params);
    // Printer settings that put no ink on the label.
    bool PrinterSetting(const RawCommand& command, std::string_view params);
    bool RfidTag(const RawCommand& command, std::string_view params);
    // The label's picture, white, at the size in force; raises for sizes it cannot draw.
    void EnsureCanvas();

    // Texts (draw_text.cpp).
    bool ResidentFontText(const RawCommand& command, std::string_view params);
    bool ScalableFontSettings(const RawCommand& command, std::string_view params);
    bool ScalableFontText(const RawCommand& command, std::string_view params);
    bool RasterFontText(const RawCommand& command, std::string_view params);
    // Draws the text in cells from (u, v) of the current object.
    void DrawText(std::string_view text, int cellWidth, int cellHeight, const std::string& what,
                  std::int64_t u = 0, std::int64_t v = 0);

    // Linear symbols (draw_linear_symbols.cpp).
    bool PrinterBarcode(const RawCommand& command, std::string_view params);
    bool VariableRatioSettings(const RawCommand& command, std::string_view params);
    bool VariableRatioBarcode(const RawCommand& command, std::string_view params);
    bool DataBarCode(const RawCommand& command, std::string_view params);
    void DrawLinear(char type, std::string_view data, const LinearWidths& widths, int height);

    // Two-dimensional symbols (draw_2d_symbols.cpp).
    bool QrCodeSettings(const RawCommand& command, std::string_view params);
    bool MicroPdf417Settings(const RawCommand& command, std::string_view params);
    // The data of the QR Code or MicroPDF417 set up before it.
    bool TwoDimensionalData(const RawCommand& command, std::string_view params);
    void QrCode(std::string_view data);
    void MicroPdf417(std::string_view data);
    bool Pdf417(const RawCommand& command, std::string_view params);
    bool DataMatrixSettings(const RawCommand& command, std::string_view params);
    bool DataMatrix(const RawCommand& command, std::string_view params);
    // The symbol at the size the command asks for, or at the size its data needs (noted).
    ModuleGrid EncodeFitting(ZintRequest request, std::string_view data, std::string& error,
                             const std::string& name);

    // Graphics (draw_graphics.cpp).
    bool Graphic(const RawCommand& command, std::string_view params);

    // Lines, boxes and areas (draw_areas.cpp).
    bool LineOrBox(const RawCommand& command, std::string_view params);
    bool ReverseArea(const RawCommand& command, std::string_view params);
    bool CopyArea(const RawCommand& command, std::string_view params);

    // Drawing in the current object's upright coordinates (interpreter.cpp).
    void FillLocal(std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1);
    // Rows of modules, each row as high as rowHeights says.
    void DrawRows(const ModuleGrid& grid, int moduleWidth, const std::vector<int>& rowHeights,
                  const std::string& what);
    // Notes the object when the rectangle (its upright extent) reaches outside the label.
    void CheckInside(const DotRect& local, const std::string& what);
    // Draws a box with a cross and the data where a symbol cannot be drawn, and records the
    // symbol (its `problem` says why) under `kind`.
    void Placeholder(int width, int height, std::string_view text, const std::string& note,
                     DrawnObject symbol, std::string kind);

    // Records what the current command drew over the rectangle (its upright extent).
    DrawnObject& Drawn(DrawnClass drawnClass, std::string kind, const DotRect& local);
    // The same for a symbol whose data and symbology are filled in.
    void RecordSymbol(DrawnObject symbol, std::string kind, const DotRect& local);
    // Whether one more drawn object of that many bytes is kept; notes the cut once.
    bool RoomForDrawn(std::size_t bytes);

    // Adds a line to the legend; where the command may hold an RFID write's codes
    // (RfidSecrets), any line is replaced by one that quotes nothing.
    void Note(const std::string& text);
    // Notes that the canvas's work budget is spent and drawing was skipped.
    void NoteOverBudget();
    std::string Shown(std::string_view bytes) const;
    // A command's bytes (after ESC) as a note quotes them: of an RFID write its EPC only, and
    // nothing of a command that may hold a write's codes (RfidSecrets).
    std::string Quoted(std::string_view body) const;
    MonoFace& Face();

    PreviewGeometry geometry_;
    CodePage codePage_;
    PreviewLabelSink& sink_;
    CommandReader reader_;
    std::unique_ptr<MonoFace> face_;

    // Lasting over the job.
    std::int64_t sizeWidth_ = 0, sizeHeight_ = 0;  // ESC "A1"; 0 when not set
    std::int64_t baseX_ = 0, baseY_ = 0;
    std::int64_t labels_ = 0;
    std::vector<std::string> jobNotes_;
    bool droppedOutside_ = false;

    // One frame (ESC "A" to ESC "Z").
    bool inFrame_ = false;
    bool hasQuantity_ = false;
    std::int64_t quantity_ = 0;
    bool canvasReady_ = false;
    int labelLeft_ = 0;
    PreviewCanvas canvas_;
    std::vector<std::string> legend_;
    std::vector<DrawnObject> drawn_;
    std::size_t maxDrawnBytes_ = 0;  // 0: none kept
    std::size_t drawnBytes_ = 0;
    bool drawnCut_ = false;
    DrawnObject notKept_;              // what Drawn() fills when the object is not kept
    std::uint64_t commandOffset_ = 0;  // of the command being read
    std::set<std::string> legendSeen_;
    std::int64_t legendDropped_ = 0;  // lines beyond the legend's limit
    Placement at_;
    int magH_ = 1, magV_ = 1, pitch_ = 0;
    int outlineWidth_ = 0, outlineHeight_ = 0;
    int narrowSpace_ = 1, wideSpace_ = 2, narrowBar_ = 1, wideBar_ = 2;
    char varType_ = 0;  // the type character of ESC "BT"
    // The symbol whose data the next two-dimensional data command carries.
    enum class PendingSymbol { kNone, kQrCode, kMicroPdf417 };
    PendingSymbol pendingSymbol_ = PendingSymbol::kNone;
    std::string pendingSymbolParams_;
    bool pendingMatrix_ = false;
    std::string matrixParams_;
    // How much of the command being read its notes may show.
    RfidSecrets rfidSecrets_;
    RfidExposure exposure_ = RfidExposure::kWhole;
};

}  // namespace quern
