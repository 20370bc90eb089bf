// Reads a job's command stream the way the printer does and draws every label as a picture,
// one dot a pixel. What cannot be drawn exactly (the resident fonts' shapes, unknown
// commands, RFID writes) is listed in the label's legend. The interpreter only reads the
// bytes; it never changes them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "preview/canvas.h"
#include "preview/commandreader.h"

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

    void Feed(std::string_view bytes);
    void Finish();

  private:
    // Element widths in dots of a linear barcode.
    struct LinearWidths {
        int narrowBar, wideBar, narrowSpace, wideSpace, gap, module;
    };

    void Command(const RawCommand& command);
    void Stray();

    // Frame and settings.
    void StartFrame();
    void EndFrame();
    void SetLabelSize(std::string_view digits);
    void SetBaseReference(std::string_view params);
    // The label's picture, white, at the size in force; raises for sizes it cannot draw.
    void EnsureCanvas();

    // Objects.
    void ResidentText(std::string_view code, std::string_view text);
    void OutlineSettings(std::string_view params);
    void RasterText(std::string_view params);
    // Draws the text in cells from (u, v) of the current object.
    void DrawText(std::string_view text, int cellWidth, int cellHeight, const std::string& what,
                  std::int64_t u = 0, std::int64_t v = 0);
    bool Barcode(std::string_view body);
    void LinearBarcode(char type, std::string_view params, int ratioNumerator,
                       int ratioDenominator);
    void VariableRatioBarcode(std::string_view params);
    void DrawLinear(char type, std::string_view data, const LinearWidths& widths, int height);
    // The symbol at the size the command asks for, or at the size its data needs (noted).
    ModuleGrid EncodeFitting(ZintRequest request, std::string_view data, std::string& error,
                             const std::string& name);
    void DrawRows(const ModuleGrid& grid, int moduleWidth, const std::vector<int>& rowHeights,
                  const std::string& what);
    void DataBar(std::string_view params);
    void TwoDimensionalData(std::string_view params);
    void PDF417(std::string_view params);
    void DataMatrix(std::string_view data);
    void Graphic(std::string_view body, bool cut);
    void LineOrBox(std::string_view params);
    void Reverse(std::string_view params);
    void CopyArea(std::string_view params);
    void Rfid(std::string_view params);
    void Unknown(std::string_view body);

    // Drawing in the current object's upright coordinates.
    void FillLocal(std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1);
    // Notes the object when the rectangle (its upright extent) reaches outside the label.
    void CheckInside(const DotRect& local, const std::string& what);
    void Placeholder(int width, int height, std::string_view text, const std::string& note);

    void Note(const std::string& text);
    std::string Shown(std::string_view bytes) const;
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
    std::set<std::string> legendSeen_;
    std::int64_t legendDropped_ = 0;  // lines beyond the legend's limit
    Placement at_;
    int magH_ = 1, magV_ = 1, pitch_ = 0;
    int outlineWidth_ = 0, outlineHeight_ = 0;
    int narrowSpace_ = 1, wideSpace_ = 2, narrowBar_ = 1, wideBar_ = 2;
    char varType_ = '1';
    char pending2D_ = 0;  // 'Q' QR Code, 'M' MicroPDF417
    std::string pending2DParams_;
    bool pendingMatrix_ = false;
    std::string matrixParams_;
};

}  // namespace quern
