#include "preview/interpreter.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "commands/codes.h"
#include "commands/symbologies.h"
#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/monoface.h"
#include "preview/parameters.h"
#include "preview/symbols.h"

namespace quern {

namespace {

using param::AllDigits;
using param::Clamp;
using param::DigitsAt;
using param::IsDigit;
using param::NumberAt;
using param::Readable;
using param::WholeNumber;

// Legend lines kept for one label; further notes are only counted, and the count becomes one
// closing line in LabelEnd.
constexpr std::size_t kMaxLegend = 100;
// Characters of a job's text that Shown puts in a note, counted after conversion to Unicode.
constexpr std::size_t kMaxShown = 40;
// The bytes of a command a note quotes at most.
constexpr std::size_t kMaxQuoted = 16;

// The rows, a row for each resident font code and one for each barcode type character,
// longest code first. Two codes of the same length never both begin one command, so their
// order does not matter.
template <typename Row, std::size_t N, typename Handler>
constexpr auto LongestFirst(const std::array<Row, N>& rows, Handler residentFont, Handler barcode) {
    std::array<Row, N + std::size(code::kResidentFonts) + kBarcodeTypeCount> all{};
    std::size_t n = 0;
    for (const Row& row : rows)
        all[n++] = row;
    for (const std::string_view font : code::kResidentFonts)
        all[n++] = Row{font, residentFont};
    for (const SymbologyRow& symbology : kSymbologies) {
        if (symbology.typeCharacter != 0)
            all[n++] = Row{std::string_view(&symbology.typeCharacter, 1), barcode};
    }
    std::sort(all.begin(), all.end(),
              [](const Row& a, const Row& b) { return a.code.size() > b.code.size(); });
    return all;
}

// Compares every pair of rows. It is constexpr so that the handler table can be checked while
// compiling.
template <typename Row, std::size_t N>
constexpr bool CodesDiffer(const std::array<Row, N>& rows) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            if (rows[i].code == rows[j].code)
                return false;
        }
    }
    return true;
}

}  // namespace

std::span<const PreviewInterpreter::CommandHandler> PreviewInterpreter::Handlers() {
    using P = PreviewInterpreter;
    static constexpr auto kHandlers = LongestFirst(
        std::to_array<CommandHandler>({
            // Frame, position and settings.
            {code::kLabelEnd, &P::LabelEnd},
            {code::kQuantity, &P::Quantity},
            {code::kLabelSize, &P::LabelSize},
            {code::kBaseReference, &P::BaseReference},
            {code::kHorizontal, &P::Horizontal},
            {code::kVertical, &P::Vertical},
            {code::kDirection, &P::Direction},
            {code::kMagnification, &P::Magnification},
            {code::kPitch, &P::Pitch},
            {code::kZeroSlash, &P::ZeroSlash},
            // Any command of the cut, memory and darkness families, whatever follows.
            {code::kCutSettings.substr(0, 1), &P::PrinterSetting},
            {code::kCutSettingsAlt, &P::PrinterSetting},
            {code::kClearMemory, &P::PrinterSetting},
            {code::kDarkness.substr(0, 1), &P::PrinterSetting},
            {code::kAutoReset, &P::PrinterSetting},
            {code::kExtendedLength, &P::PrinterSetting},
            {code::kSpeed, &P::PrinterSetting},
            {code::kPrintMode, &P::PrinterSetting},
            {code::kSensorType, &P::PrinterSetting},
            {code::kBackFeed, &P::PrinterSetting},
            {code::kDarknessAndMediaAdjustment, &P::PrinterSetting},
            {code::kPitchOffset, &P::PrinterSetting},
            {code::kPitchOffsetAlt, &P::PrinterSetting},
            {code::kTearOffset, &P::PrinterSetting},
            {code::kPrintType, &P::PrinterSetting},
            {code::kPrinterCustom, &P::PrinterSetting},
            {code::kLabelSelect, &P::PrinterSetting},
            {code::kSensorSelect, &P::PrinterSetting},
            {code::kRfidWrite, &P::RfidTag},
            // Texts; the resident font codes are added from code::kResidentFonts.
            {code::kOutlineFontSettings, &P::ScalableFontSettings},
            {code::kOutlineFontText, &P::ScalableFontText},
            {code::kRasterFontText, &P::RasterFontText},
            // Linear symbols: a ratio letter or a type character (added from the symbology
            // table) opens a printer barcode.
            {code::kRatio1To2, &P::PrinterBarcode},
            {code::kRatio1To3, &P::PrinterBarcode},
            {code::kVariableRatioSettings, &P::VariableRatioSettings},
            {code::kVariableRatioBarcode, &P::VariableRatioBarcode},
            {code::kDataBar, &P::DataBarCode},
            // Two-dimensional symbols.
            {code::kQrCode, &P::QrCodeSettings},
            {code::kMicroPdf417, &P::MicroPdf417Settings},
            {code::kTwoDimensionalData, &P::TwoDimensionalData},
            {code::kPdf417, &P::Pdf417},
            {code::kDataMatrix, &P::DataMatrixSettings},
            {code::kDataMatrixData, &P::DataMatrix},
            // Graphics, lines and areas.
            {code::kGraphic, &P::Graphic},
            {code::kLineOrBox, &P::LineOrBox},
            {code::kReverseArea, &P::ReverseArea},
            {code::kCopyArea, &P::CopyArea},
        }),
        &P::ResidentFontText, &P::PrinterBarcode);
    static_assert(CodesDiffer(kHandlers), "a command code is listed twice");
    return kHandlers;
}

// The reader's callbacks capture this, which ties them to this very object; copying is deleted in
// the header. The sink is held by reference and must outlive the interpreter.
PreviewInterpreter::PreviewInterpreter(PreviewGeometry geometry, CodePage codePage,
                                       PreviewLabelSink& sink)
    : geometry_(geometry),
      codePage_(std::move(codePage)),
      sink_(sink),
      reader_([this](const RawCommand& c) { Command(c); }, [this](std::size_t) { Stray(); }) {}

// Defined here and not in the header because face_ is a unique_ptr to a type the header only
// declares, and deleting it needs the full type.
PreviewInterpreter::~PreviewInterpreter() = default;

void PreviewInterpreter::Feed(std::string_view bytes) {
    reader_.Feed(bytes);
}

void PreviewInterpreter::Finish() {
    // The reader finishes first, so that a command it may still deliver counts before the open
    // frame and the number of labels are judged.
    reader_.Finish();
    if (inFrame_)
        jobNotes_.push_back("工作在標籤結束 (ESC Z) 之前就結束了: 最後一張標籤不會印出");
    if (labels_ == 0)
        jobNotes_.push_back("工作中沒有任何標籤");
    sink_.Finish(jobNotes_);
}

void PreviewInterpreter::Command(const RawCommand& command) {
    const std::string_view body = command.body;
    if (body.empty())
        return;
    commandOffset_ = command.offset;
    exposure_ = rfidSecrets_.Next(command);
    if (OpensLabelFrame(body)) {
        StartFrame();
        return;
    }
    if (!inFrame_)
        return;  // outside ESC A ... ESC Z the printer takes nothing
    if (command.cut && body.substr(0, code::kGraphic.size()) != code::kGraphic)
        Note("指令過長或被截斷: <ESC>" + Quoted(body));
    for (const CommandHandler& handler : Handlers()) {
        if (body.substr(0, handler.code.size()) == handler.code &&
            (this->*handler.read)(command, body.substr(handler.code.size())))
            return;
    }
    Unknown(body);
}

void PreviewInterpreter::Unknown(std::string_view body) {
    Note("無法辨識的指令，未繪製: <ESC>" + Quoted(body));
}

std::string PreviewInterpreter::Quoted(std::string_view body) const {
    if (exposure_ == RfidExposure::kNothing)
        return "(RFID 寫入之後的指令，內容不顯示)";
    if (exposure_ == RfidExposure::kEpcOnly) {
        const auto epc = ShownOfRfidWrite(body.substr(code::kRfidWrite.size())).epc;
        return std::string(code::kRfidWrite) +
               (epc ? " EPC " + Readable(*epc, kMaxQuoted) : std::string()) + " (其餘已遮蔽)";
    }
    return Readable(body, kMaxQuoted);
}

MonoFace& PreviewInterpreter::Face() {
    // The face is made at the first request and then kept for the rest of the job.
    if (!face_)
        face_ = std::make_unique<MonoFace>();
    return *face_;
}

void PreviewInterpreter::KeepDrawnObjects(std::size_t maxBytes) {
    maxDrawnBytes_ = maxBytes;
}

bool PreviewInterpreter::RoomForDrawn(std::size_t bytes) {
    if (maxDrawnBytes_ == 0 || drawnCut_)
        return false;
    if (drawnBytes_ + bytes > maxDrawnBytes_) {
        drawnCut_ = true;
        Note(Tr("繪製物件清單已達上限 ") + IntText(static_cast<long long>(maxDrawnBytes_)) +
             Tr(" 位元組: 其後的物件不檢查"));
        return false;
    }
    drawnBytes_ += bytes;
    return true;
}

DrawnObject& PreviewInterpreter::Drawn(DrawnClass drawnClass, std::string kind,
                                       const DotRect& local) {
    DrawnObject& d =
        RoomForDrawn(sizeof(DrawnObject) + kind.size()) ? drawn_.emplace_back() : notKept_;
    if (&d == &notKept_)
        d = DrawnObject{};
    d.drawnClass = drawnClass;
    d.kind = std::move(kind);
    d.box = at_.ToCanvas(local);
    d.direction = at_.direction;
    d.offset = commandOffset_;
    return d;
}

void PreviewInterpreter::RecordSymbol(DrawnObject symbol, std::string kind, const DotRect& local) {
    // What reads as a symbol after an RFID write may be the write's own data, access and kill
    // codes included: it is not kept, so that no check quotes it.
    if (exposure_ == RfidExposure::kNothing ||
        !RoomForDrawn(sizeof(DrawnObject) + kind.size() + symbol.data.size() +
                      symbol.encoded.size() + symbol.problem.size()))
        return;
    symbol.drawnClass = DrawnClass::kSymbol;
    symbol.kind = std::move(kind);
    symbol.box = at_.ToCanvas(local);
    symbol.direction = at_.direction;
    symbol.offset = commandOffset_;
    drawn_.push_back(std::move(symbol));
}

void PreviewInterpreter::Note(const std::string& note) {
    const std::string& text =
        exposure_ == RfidExposure::kNothing
            ? std::string("RFID 寫入之後的指令可能是其資料的一部分: 說明不顯示")
            : note;
    if (legendSeen_.count(text) != 0)
        return;
    if (legend_.size() >= kMaxLegend) {
        ++legendDropped_;
        return;
    }
    legendSeen_.insert(text);
    legend_.push_back(text);
}

void PreviewInterpreter::NoteOverBudget() {
    // The text is the same each time, so the many fills that may fail after the limit leave one
    // legend line.
    Note("繪圖量已達上限 (每張標籤為其面積的 " + IntText(PreviewCanvas::kWorkPerArea) +
         " 倍): 其後的繪圖略過");
}

std::string PreviewInterpreter::Shown(std::string_view bytes) const {
    const std::u32string text = codePage_.ToUnicode(bytes.substr(0, kMaxShown * 4));
    std::string out = "「" + param::ReadableText(std::u32string_view(text).substr(0, kMaxShown));
    if (text.size() > kMaxShown || bytes.size() > kMaxShown * 4)
        out += "…";
    return out + "」";
}

void PreviewInterpreter::Stray() {
    // Bytes between labels are dropped silently, and inside a label Note keeps the repeated line
    // to one.
    if (inFrame_)
        Note("略過不屬於任何指令的位元組");
}

// ---- frame and settings ----------------------------------------------------------------

void PreviewInterpreter::StartFrame() {
    if (inFrame_) {
        const std::string note = "有標籤沒有結束 (ESC Z) 就開始了下一張: 那張標籤不會印出";
        if (std::find(jobNotes_.begin(), jobNotes_.end(), note) == jobNotes_.end())
            jobNotes_.push_back(note);
    }
    inFrame_ = true;
    hasQuantity_ = false;
    quantity_ = 0;
    canvasReady_ = false;
    legend_.clear();
    legendSeen_.clear();
    legendDropped_ = 0;
    drawn_.clear();
    drawnBytes_ = 0;
    drawnCut_ = false;
    at_ = Placement{baseX_, baseY_, 0};
    magH_ = magV_ = 1;
    pitch_ = 0;
    outlineWidth_ = outlineHeight_ = 0;
    narrowSpace_ = 1;
    wideSpace_ = 2;
    narrowBar_ = 1;
    wideBar_ = 2;
    varType_ = TypeCharacterOf(Symbology::kCode39);
    pendingSymbol_ = PendingSymbol::kNone;
    pendingMatrix_ = false;
}

bool PreviewInterpreter::LabelEnd(const RawCommand&, std::string_view) {
    inFrame_ = false;
    if (!hasQuantity_)
        return true;  // a settings block, not a label
    // A label on which nothing was drawn has no canvas yet and still needs a white one to hand
    // over.
    EnsureCanvas();
    ++labels_;
    PreviewLabel label;
    label.number = labels_;
    label.quantity = quantity_;
    // The label points to the interpreter's own canvas, which the next label reuses, so a sink
    // must take what it needs before Label returns.
    label.canvas = &canvas_;
    label.labelLeft = labelLeft_;
    label.legend = std::move(legend_);
    // The closing line is added past the limit, so a legend can hold kMaxLegend + 1 lines.
    if (legendDropped_ > 0)
        label.legend.push_back("另有 " + IntText(legendDropped_) + " 項未列出");
    // A moved-from vector has no specified content, so it is cleared explicitly; drawn_ is treated
    // the same way below.
    legend_.clear();
    label.objects = std::move(drawn_);
    drawn_.clear();
    sink_.Label(label);
    return true;
}

bool PreviewInterpreter::Quantity(const RawCommand&, std::string_view params) {
    const auto q = WholeNumber(params);
    // Zero is accepted and still makes the frame a label. A refused quantity leaves hasQuantity_
    // unset, and without another one LabelEnd takes the frame for a settings block.
    if (!q || *q < 0)
        return false;
    hasQuantity_ = true;
    quantity_ = *q;
    return true;
}

void PreviewInterpreter::EnsureCanvas() {
    if (canvasReady_)
        return;
    std::int64_t width = geometry_.width, height = geometry_.height;
    labelLeft_ = std::max(geometry_.labelLeft, 0);
    // A size the job sets itself counts; the columns outside the label are known only while
    // it is the layout's own.
    if ((sizeWidth_ > 0 || sizeHeight_ > 0) && (sizeWidth_ != width || sizeHeight_ != height)) {
        width = sizeWidth_;
        height = sizeHeight_;
        labelLeft_ = 0;
    }
    if (width > kMaxPreviewDots || height > kMaxPreviewDots) {
        throw QuernError(Tr("預覽的標籤尺寸 寬 ") + IntText(width) + Tr(" 點、高 ") +
                         IntText(height) + Tr(" 點 超過上限 ") + IntText(kMaxPreviewDots) +
                         Tr(" 點"));
    }
    if (width <= 0 || height <= 0) {
        throw QuernError(Tr("預覽無法決定標籤尺寸: 寬 ") + IntText(width) + Tr(" 點、高 ") +
                         IntText(height) + Tr(" 點"));
    }
    labelLeft_ = std::min(labelLeft_, static_cast<int>(width));
    canvas_.Reset(static_cast<int>(width), static_cast<int>(height));
    canvasReady_ = true;
}

bool PreviewInterpreter::LabelSize(const RawCommand&, std::string_view digits) {
    if (digits.size() < 8 || !AllDigits(digits))
        return false;
    // Height then width, four digits each; longer numbers split the text in halves.
    const std::size_t half = digits.size() == 8 || digits.size() % 2 != 0
                                 ? std::min<std::size_t>(4, digits.size())
                                 : digits.size() / 2;
    // Twenty digits are ten a side at most; longer text is not converted at all and counts as
    // unreadable.
    const bool readable = digits.size() <= 20;
    const std::int64_t height = readable ? DigitsAt(digits, 0, half) : -1;
    const std::int64_t width = readable ? DigitsAt(digits, half, digits.size() - half) : -1;
    if (height < 0 || width < 0) {
        Note("標籤尺寸指令無法讀取: <ESC>" + std::string(code::kLabelSize) + Readable(digits, 20));
        // Returns true although the size stays as it was: the note is already written, and false
        // would add a second one for an unknown command.
        return true;
    }
    sizeHeight_ = height;
    sizeWidth_ = width;
    return true;
}

bool PreviewInterpreter::BaseReference(const RawCommand& command, std::string_view params) {
    // "H" nnnn "V" nnnn
    if (params.substr(0, code::kHorizontal.size()) != code::kHorizontal)
        return false;
    std::size_t pos = code::kHorizontal.size();
    const auto h = NumberAt(params, pos);
    std::optional<std::int64_t> v;
    if (params.substr(pos, code::kVertical.size()) == code::kVertical) {
        pos += code::kVertical.size();
        v = NumberAt(params, pos);
    }
    if (!h || !v) {
        Unknown(command.body);
        return true;
    }
    baseX_ = std::clamp<std::int64_t>(*h - 1, -kMaxPreviewDots, kMaxPreviewDots);
    baseY_ = std::clamp<std::int64_t>(*v - 1, -kMaxPreviewDots, kMaxPreviewDots);
    return true;
}

namespace {

// A position parameter (dot + 1) as a dot from the base reference point.
std::optional<std::int64_t> PositionDot(std::string_view params) {
    const auto n = WholeNumber(params);
    if (!n)
        return std::nullopt;
    // "0101" becomes dot 100. The limit of 80000 dots either way keeps sums with the base small
    // while still allowing places well outside the largest picture.
    return std::clamp<std::int64_t>(*n - 1, -4 * kMaxPreviewDots, 4 * kMaxPreviewDots);
}

}  // namespace

bool PreviewInterpreter::Horizontal(const RawCommand&, std::string_view params) {
    const auto dot = PositionDot(params);
    if (!dot)
        return false;
    at_.x = baseX_ + *dot;
    return true;
}

bool PreviewInterpreter::Vertical(const RawCommand&, std::string_view params) {
    const auto dot = PositionDot(params);
    if (!dot)
        return false;
    at_.y = baseY_ + *dot;
    return true;
}

bool PreviewInterpreter::Direction(const RawCommand&, std::string_view params) {
    const auto d = WholeNumber(params);
    if (!d)
        return false;
    if (*d >= 0 && *d <= 3) {
        at_.direction = static_cast<int>(*d);
    } else {
        // A number outside 0 to 3 is noted and taken as handled, and it replaces the earlier
        // direction instead of leaving it in force.
        at_.direction = 0;
        Note("方向 " + IntText(*d) + " 無法辨識，以正向繪製");
    }
    return true;
}

bool PreviewInterpreter::Magnification(const RawCommand&, std::string_view params) {
    // hh vv
    if (params.size() != 4 || !AllDigits(params))
        return false;
    // Two digits for each axis: "0203" is 2 across and 3 down. "00" is raised to 1 and "99"
    // lowered to 12.
    magH_ = Clamp(DigitsAt(params, 0, 2), 1, 12);
    magV_ = Clamp(DigitsAt(params, 2, 2), 1, 12);
    return true;
}

bool PreviewInterpreter::Pitch(const RawCommand&, std::string_view params) {
    const auto p = WholeNumber(params);
    if (!p || *p < 0)
        return false;
    // Holds until another pitch command or the next frame start, which sets it back to 0.
    pitch_ = Clamp(*p, 0, kMaxPreviewDots);
    return true;
}

bool PreviewInterpreter::ZeroSlash(const RawCommand&, std::string_view params) {
    // Only the form is checked and nothing is stored. With anything but a number after the code,
    // the command goes on to the shorter codes.
    return !params.empty() && IsDigit(params[0]) && WholeNumber(params).has_value();
}

bool PreviewInterpreter::PrinterSetting(const RawCommand&, std::string_view) {
    // Accepts whatever follows, so these codes, some a single letter, would take other commands if
    // longer codes were not asked first.
    return true;
}

bool PreviewInterpreter::RfidTag(const RawCommand&, std::string_view params) {
    // Only the EPC is shown: the other elements may hold access codes.
    const RfidWriteShown shown = ShownOfRfidWrite(params);
    std::string note =
        "RFID 標籤寫入 (不列印): EPC " + (shown.epc ? Shown(*shown.epc) : std::string("(無)"));
    if (shown.masked > 0)
        note += "；其他 " + IntText(shown.masked) + " 個欄位已遮蔽 (****)";
    Note(note);
    return true;
}

// ---- drawing helpers -------------------------------------------------------------------

void PreviewInterpreter::FillLocal(std::int64_t u0, std::int64_t v0, std::int64_t u1,
                                   std::int64_t v1) {
    // The upper bounds are exclusive, so u0 to u0 + 1 is one dot. Fill reports false when the work
    // limit is reached; the drawing is skipped and noted, and the caller simply carries on.
    if (!canvas_.Fill(at_.ToCanvas({u0, v0, u1, v1})))
        NoteOverBudget();
}

// Draws each row as runs of dark modules, one rectangle a run. The list of heights must have an
// entry for each row of the grid, as it is indexed without a check.
void PreviewInterpreter::DrawRows(const ModuleGrid& grid, int moduleWidth,
                                  const std::vector<int>& rowHeights, const std::string& what) {
    std::int64_t v = 0;
    for (int row = 0; row < grid.rows; ++row) {
        const int h = rowHeights[static_cast<std::size_t>(row)];
        for (int x = 0; x < grid.columns;) {
            if (!grid.Dark(row, x)) {
                ++x;
                continue;
            }
            // Joining neighbours saves fills: dark modules 2 to 4 at a width of 3 become one
            // rectangle from dot 6 to 15.
            int end = x;
            while (end < grid.columns && grid.Dark(row, end))
                ++end;
            FillLocal(static_cast<std::int64_t>(x) * moduleWidth, v,
                      static_cast<std::int64_t>(end) * moduleWidth, v + h);
            x = end;
        }
        v += h;
    }
    // By now v is the sum of all row heights, so the check covers the full symbol, light edges
    // included.
    CheckInside({0, 0, static_cast<std::int64_t>(grid.columns) * moduleWidth, v}, what);
}

void PreviewInterpreter::CheckInside(const DotRect& local, const std::string& what) {
    // Compared after the turn to canvas coordinates, because an object's width may run down the
    // label.
    const DotRect r = at_.ToCanvas(local);
    if (r.Empty())
        return;
    // The left limit is the label's edge and not the picture's: with labelLeft_ 20, an object at x
    // 10 is on the canvas but still noted.
    if (r.x0 < labelLeft_ || r.y0 < 0 || r.x1 > canvas_.Width() || r.y1 > canvas_.Height())
        Note("超出標籤範圍，印不完整: " + what);
}

void PreviewInterpreter::Placeholder(int width, int height, std::string_view text,
                                     const std::string& note, DrawnObject symbol,
                                     std::string kind) {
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
    for (std::int64_t i = 0; i < steps; ++i) {
        const std::int64_t u = i * width / steps, v = i * height / steps;
        FillLocal(u, v, u + 1, v + 1);
        FillLocal(width - 1 - u, v, width - u, v + 1);
    }
    // The data, small, inside the box.
    if (width > 12 && height > 12) {
        const int cell = std::min(8, (height - 4) / 2);
        DrawText(exposure_ == RfidExposure::kNothing ? std::string_view("****") : text, cell,
                 std::min(15, height - 4), "", 2, 2);
    }
    Note(note);
    CheckInside({0, 0, width, height}, note);
}

}  // namespace quern
