/*
 * Carries one label frame from its opening to a drawn canvas, and gathers the notes and object
 * records that go with it. StartFrame resets what belongs to the frame, and the canvas is sized
 * only when EnsureCanvas first runs in it. Shapes are given in the current object's own
 * coordinates, turned into canvas dots by the placement `at`, and filled under the canvas's work
 * budget. Legend lines pass through Note, which drops repeats, caps their number and withholds
 * text while the current command's exposure is kNothing. Drawn objects draw on a separate byte
 * budget.
 */
#include "interpreter/preview_state.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "commands/codes.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/symbols.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/text/monoface.h"

namespace quern {

namespace {

using param::Readable;

// Lines one label's legend holds; Note only counts those beyond it.
constexpr std::size_t kMaxLegend = 100;
// In characters after decoding, not in bytes.
constexpr std::size_t kMaxShown = 40;
// The bytes of a command a note quotes at most.
constexpr std::size_t kMaxQuoted = 16;

}  // namespace

// The sink is held by reference, so it must outlive this state.
PreviewState::PreviewState(PreviewGeometry geometry, CodePage codePage, PreviewLabelSink& sink)
    : geometry(geometry), codePage(std::move(codePage)), sink(sink) {}

// Defined here because the header only forward-declares MonoFace, and unique_ptr needs the
// complete type to delete it.
PreviewState::~PreviewState() = default;

void PreviewState::Unknown(std::string_view body) {
    Note(Message("Q627", {{"command", Quoted(body)}}));
}

std::string PreviewState::Quoted(std::string_view body) const {
    if (exposure == RfidExposure::kNothing)
        return Message("rfid-hidden").Text();
    if (exposure == RfidExposure::kEpcOnly) {
        // The body must be at least as long as the write's code, or substr throws.
        const auto epc = ShownOfRfidWrite(body.substr(code::kRfidWrite.size())).epc;
        return std::string(code::kRfidWrite) +
               (epc ? " EPC " + Readable(*epc, kMaxQuoted) : std::string()) +
               Message("rfid-masked").Text();
    }
    return Readable(body, kMaxQuoted);
}

MonoFace& PreviewState::Face() {
    if (sharedFace != nullptr)
        return *sharedFace;
    // Made on first use, so a state given a shared face never builds its own.
    if (!face)
        face = std::make_unique<MonoFace>();
    return *face;
}

bool PreviewState::RoomForDrawn(std::size_t bytes) {
    if (maxDrawnBytes == 0 || drawnCut)
        return false;
    // The cut is final for the frame: with a limit of 1000 and 900 used, an object of 200 is
    // refused, and so is a later one of 50 that would have fitted. What is kept is thus an
    // unbroken beginning of what was offered.
    if (drawnBytes + bytes > maxDrawnBytes) {
        drawnCut = true;
        Note(Message("Q811", {{"limit", static_cast<long long>(maxDrawnBytes)}}));
        return false;
    }
    drawnBytes += bytes;
    return true;
}

DrawnObject& PreviewState::Drawn(DrawnClass drawnClass, std::string kind, const DotRect& local) {
    // The reference points into `drawn` and is valid only until the next object is added, which
    // may move the vector's storage.
    DrawnObject& d =
        RoomForDrawn(sizeof(DrawnObject) + kind.size()) ? drawn.emplace_back() : notKept;
    // The scratch object is reused, so whatever an earlier caller filled in is wiped first.
    if (&d == &notKept)
        d = DrawnObject{};
    d.drawnClass = drawnClass;
    d.kind = std::move(kind);
    d.box = at.ToCanvas(local);
    d.direction = at.direction;
    d.offset = commandOffset;
    return d;
}

void PreviewState::RecordSymbol(DrawnObject symbol, std::string kind, const DotRect& local) {
    // What reads as a symbol after an RFID write may be the write's own data, access and kill
    // codes included: it is not kept, so that no check quotes it.
    if (exposure == RfidExposure::kNothing ||
        !RoomForDrawn(sizeof(DrawnObject) + kind.size() + symbol.data.size() +
                      symbol.encoded.size() + symbol.problem.size() + symbol.elements.size() +
                      symbol.grid.size()))
        return;
    symbol.drawnClass = DrawnClass::kSymbol;
    symbol.kind = std::move(kind);
    symbol.box = at.ToCanvas(local);
    symbol.direction = at.direction;
    symbol.offset = commandOffset;
    drawn.push_back(std::move(symbol));
}

void PreviewState::RenderingNote(const Message& note) {
    const std::size_t before = legend.size();
    Note(note);
    // Note may have dropped the line as a repeat, refused it at the limit or swapped in the hidden
    // text; only a line that went in unchanged is listed.
    if (legend.size() > before && legend.back() == note.Text())
        renderingNotes.push_back(legend.back());
}

void PreviewState::JobNote(const Message& note) {
    const std::string text = note.Text();
    if (std::find(jobNotes.begin(), jobNotes.end(), text) != jobNotes.end())
        return;
    jobNotes.push_back(text);
    jobNoteMessages.push_back(note);
}

void PreviewState::Note(const Message& note) {
    const Message hidden("Q635");
    const Message& shown = exposure == RfidExposure::kNothing ? hidden : note;
    const std::string text = shown.Text();
    // Tested before the limit, so repeating a line already in a full legend does not count as
    // dropped.
    if (legendSeen.count(text) != 0)
        return;
    if (legend.size() >= kMaxLegend) {
        ++legendDropped;
        return;
    }
    legendSeen.insert(text);
    legend.push_back(text);
    legendMessages.push_back(shown);
}

void PreviewState::NoteOverBudget() {
    Note(Message("Q630", {{"times", PreviewCanvas::kWorkPerArea}}));
}

std::string PreviewState::Shown(std::string_view bytes) const {
    // Cutting to 160 bytes first bounds the decoding, however long the data. Either cut earns the
    // ellipsis: 50 one-byte characters decode whole, then show 40.
    const std::u32string text = codePage.ToUnicode(bytes.substr(0, kMaxShown * 4));
    std::string out = param::ReadableText(std::u32string_view(text).substr(0, kMaxShown));
    if (text.size() > kMaxShown || bytes.size() > kMaxShown * 4)
        out += "…";
    return Message("quoted", {{"text", out}}).Text();
}

void PreviewState::StartFrame() {
    if (inFrame) {
        // A job note, since the legend is about to be cleared; the unfinished frame's content is
        // discarded.
        JobNote(Message("Q632"));
    }
    inFrame = true;
    hasQuantity = false;
    quantity = 0;
    // The canvas itself is left alone until EnsureCanvas, so a size set before the first drawing
    // still counts.
    canvasReady = false;
    legend.clear();
    legendMessages.clear();
    legendSeen.clear();
    renderingNotes.clear();
    legendDropped = 0;
    drawn.clear();
    drawnBytes = 0;
    drawnCut = false;
    at = Placement{baseX, baseY, 0};
    magH = magV = 1;
    pitch = 0;
    outlineWidth = outlineHeight = 0;
    narrowSpace = 1;
    wideSpace = 2;
    narrowBar = 1;
    wideBar = 2;
    varType = TypeCharacterOf(Symbology::kCode39);
    pendingSymbol = PendingSymbol::kNone;
    pendingMatrix = false;
}

void PreviewState::EnsureCanvas() {
    if (canvasReady)
        return;
    std::int64_t width = geometry.width, height = geometry.height;
    labelLeft = std::max(geometry.labelLeft, 0);
    // A size the job sets itself counts; the columns outside the label are known only while
    // it is the layout's own.
    if ((sizeWidth > 0 || sizeHeight > 0) && (sizeWidth != width || sizeHeight != height)) {
        // With a label 800 dots wide and a job setting 832 at the same height, the 32 extra
        // columns lie left of the label.
        labelLeft = geometry.labelSizeGiven && sizeHeight == height && sizeWidth > width
                        ? static_cast<int>(sizeWidth - width)
                        : 0;
        width = sizeWidth;
        height = sizeHeight;
    } else if (sizeWidth <= 0 && sizeHeight <= 0 && inferredSize) {
        // Label numbers are 1-based, hence the added one. At 8 dots per millimetre, a width of 832
        // is noted as 104.
        if (const auto size = inferredSize(labels + 1)) {
            std::tie(width, height) = *size;
            labelLeft = 0;
            const double mm = geometry.dotsPerMm;
            Note(Message("Q605", {{"width", static_cast<long long>(std::llround(width / mm))},
                                  {"height", static_cast<long long>(std::llround(height / mm))}}));
            if (!sizeInferredNoted) {
                sizeInferredNoted = true;
                JobNote(Message("Q606"));
            }
        }
    }
    const int maxSide = std::min(geometry.maxSide, kMaxPreviewDots);
    // Checked in 64 bits, before the sides are narrowed to int for the canvas.
    if (width > maxSide || height > maxSide) {
        throw QuernError("Q602", {{"width", width}, {"height", height}, {"limit", maxSide}});
    }
    // A job that sets only one side ends here, as the other is still 0.
    if (width <= 0 || height <= 0) {
        throw QuernError("Q603", {{"width", width}, {"height", height}});
    }
    labelLeft = std::min(labelLeft, static_cast<int>(width));
    canvas.Reset(static_cast<int>(width), static_cast<int>(height));
    canvasReady = true;
}

void PreviewState::FillLocal(std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1) {
    if (!canvas.Fill(at.ToCanvas({u0, v0, u1, v1})))
        NoteOverBudget();
}

void PreviewState::FillBarsLocal(std::span<const DotRect> local) {
    std::vector<DotRect> bars;
    bars.reserve(local.size());
    for (const DotRect& r : local)
        bars.push_back(at.ToCanvas(r));
    int refused = 0;
    canvas.FillBars(bars, &refused);
    // One note per refusal, as separate FillLocal calls would give; repeats collapse in Note.
    for (int i = 0; i < refused; ++i)
        NoteOverBudget();
}

void PreviewState::DrawRows(const ModuleGrid& grid, int moduleWidth,
                            const std::vector<int>& rowHeights, const std::string& what) {
    std::int64_t v = 0;
    std::vector<DotRect> runs;
    for (int row = 0; row < grid.rows; ++row) {
        // rowHeights needs an entry for each grid row.
        const int h = rowHeights[static_cast<std::size_t>(row)];
        runs.clear();
        for (int x = 0; x < grid.columns;) {
            if (!grid.Dark(row, x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < grid.columns && grid.Dark(row, end))
                ++end;
            // Neighbouring dark modules become one rectangle: columns 2 to 4 at module width 3
            // span dots 6 to 15, the end excluded.
            runs.push_back({static_cast<std::int64_t>(x) * moduleWidth, v,
                            static_cast<std::int64_t>(end) * moduleWidth, v + h});
            x = end;
        }
        FillBarsLocal(runs);
        v += h;
    }
    CheckInside({0, 0, static_cast<std::int64_t>(grid.columns) * moduleWidth, v}, what);
}

void PreviewState::CheckInside(const DotRect& local, const std::string& what) {
    const DotRect r = at.ToCanvas(local);
    if (r.Empty())
        return;
    // Right and bottom ends are exclusive, so touching the canvas edge is still inside. This only
    // notes; nothing is clipped here.
    if (r.x0 < labelLeft || r.y0 < 0 || r.x1 > canvas.Width() || r.y1 > canvas.Height())
        Note(Message("Q631", {{"what", what}}));
}

void PreviewState::Placeholder(int width, int height, std::string_view text, const Message& note,
                               DrawnObject symbol, std::string kind) {
    EnsureCanvas();
    width = std::max(width, 16);
    height = std::max(height, 16);
    RecordSymbol(std::move(symbol), std::move(kind), {0, 0, width, height});
    FillLocal(0, 0, width, 1);
    FillLocal(0, height - 1, width, height);
    FillLocal(0, 0, 1, height);
    FillLocal(width - 1, 0, width, height);
    // A diagonal cross says "not the real thing" at a glance.
    const std::int64_t steps = std::max(width, height);
    // Stepping along the longer side leaves no gaps: at 32 by 16, u moves one dot a step and v one
    // every two.
    for (std::int64_t i = 0; i < steps; ++i) {
        const std::int64_t u = i * width / steps, v = i * height / steps;
        FillLocal(u, v, u + 1, v + 1);
        FillLocal(width - 1 - u, v, width - u, v + 1);
    }
    // The data, small, inside the box.
    if (width > 12 && height > 12) {
        // At the minimum height of 16 the cell is 6 wide and 12 high; from 20 up it stays at 8
        // wide, and from 19 up at 15 high.
        const int cell = std::min(8, (height - 4) / 2);
        DrawText(exposure == RfidExposure::kNothing ? std::string_view("****") : text, cell,
                 std::min(15, height - 4), "", 2, 2);
    }
    Note(note);
    CheckInside({0, 0, width, height}, note.Text());
}

}  // namespace quern
