#include "preview/interpreter.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/monoface.h"
#include "preview/symbols.h"

namespace quern {

namespace {

constexpr std::size_t kMaxLegend = 100;
constexpr std::size_t kMaxShown = 40;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of the digits text[pos, pos + n), or -1 when the text is shorter or one of them
// is no digit.
std::int64_t DigitsAt(std::string_view text, std::size_t pos, std::size_t n) {
    if (pos + n > text.size() || n == 0)
        return -1;
    std::int64_t v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// A number as the printer reads a parameter: an optional minus sign and up to 12 digits from
// text[pos]; pos moves past it. -1 digits read gives nullopt.
std::optional<std::int64_t> NumberAt(std::string_view text, std::size_t& pos) {
    bool negative = false;
    std::size_t i = pos;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const std::size_t start = i;
    std::int64_t v = 0;
    while (i < text.size() && IsDigit(text[i]) && i - start < 12)
        v = v * 10 + (text[i++] - '0');
    if (i == start)
        return std::nullopt;
    pos = i;
    return negative ? -v : v;
}

// The whole text as one number, nullopt when anything else is in it.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::size_t pos = 0;
    const auto v = NumberAt(text, pos);
    if (!v || pos != text.size())
        return std::nullopt;
    return v;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int Clamp(std::int64_t v, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(v, low, high));
}

// Characters that take two cells of a resident font.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string Readable(std::string_view bytes, std::size_t limit) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            out += "<ESC>";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += std::string("<x") + hex[c >> 4] + hex[c & 15] + ">";
        }
    }
    if (bytes.size() > limit)
        out += "…";
    return out;
}

// Resident bitmap fonts: cell width and height in dots at 8 dots per millimetre.
struct ResidentFont {
    const char* code;
    int width, height;
};
constexpr std::array<ResidentFont, 12> kResidentFonts = {{
    {"XU", 5, 9},
    {"XS", 17, 17},
    {"XM", 24, 24},
    {"XB", 48, 48},
    {"XL", 48, 48},
    {"WB", 18, 30},
    {"WL", 28, 52},
    {"OA", 15, 22},
    {"OB", 20, 24},
    {"U", 5, 9},
    {"S", 8, 15},
    {"M", 13, 20},
}};

// Linear symbologies of the barcode command, by type character. zintWide is the width in
// modules of libzint's wide element for two-width symbologies (0: the symbology has
// modules of one width); charElements the elements of one character where an
// inter-character gap follows each (0: none).
struct LinearType {
    char type;
    const char* name;
    int symbology;
    int zintWide;
    int charElements;
};
constexpr std::array<LinearType, 11> kLinearTypes = {{
    {'0', "Codabar", BARCODE_CODABAR, 2, 7},
    {'1', "Code 39", BARCODE_CODE39, 2, 9},
    {'2', "Interleaved 2 of 5", BARCODE_C25INTER, 3, 0},
    {'3', "EAN-13", BARCODE_EANX, 0, 0},
    {'4', "EAN-8", BARCODE_EANX, 0, 0},
    {'5', "Industrial 2 of 5", BARCODE_C25IND, 3, 0},
    {'6', "Matrix 2 of 5", BARCODE_C25STANDARD, 3, 0},
    {'A', "MSI", BARCODE_MSI_PLESSEY, 2, 0},
    {'C', "Code 93", BARCODE_CODE93, 0, 0},
    {'E', "UPC-E", BARCODE_UPCE, 0, 0},
    {'G', "Code 128", 0, 0, 0},
}};

const LinearType* FindLinearType(char type) {
    for (const auto& t : kLinearTypes) {
        if (t.type == type)
            return &t;
    }
    return nullptr;
}

// Data Matrix ECC 200 sizes (rows x columns) in libzint's size-option order.
struct MatrixSize {
    int rows, columns;
};
constexpr std::array<MatrixSize, 30> kMatrixSizes = {{
    {10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
    {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
    {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
    {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48},
}};

// GS1 DataBar types of the "EU" command.
struct DataBarType {
    int code;
    const char* name;
    int symbology;
};
constexpr std::array<DataBarType, 6> kDataBarTypes = {{
    {1, "GS1 DataBar", BARCODE_DBAR_OMN},
    {2, "GS1 DataBar Truncated", BARCODE_DBAR_OMN},
    {3, "GS1 DataBar Stacked", BARCODE_DBAR_STK},
    {4, "GS1 DataBar Stacked Omnidirectional", BARCODE_DBAR_OMNSTK},
    {5, "GS1 DataBar Limited", BARCODE_DBAR_LTD},
    {6, "GS1 DataBar Expanded", BARCODE_DBAR_EXP},
}};

}  // namespace

PreviewInterpreter::PreviewInterpreter(PreviewGeometry geometry, CodePage codePage,
                                       PreviewLabelSink& sink)
    : geometry_(geometry),
      codePage_(std::move(codePage)),
      sink_(sink),
      reader_([this](const RawCommand& c) { Command(c); }, [this](std::size_t) { Stray(); }) {}

PreviewInterpreter::~PreviewInterpreter() = default;

void PreviewInterpreter::Feed(std::string_view bytes) {
    reader_.Feed(bytes);
}

void PreviewInterpreter::Finish() {
    reader_.Finish();
    if (inFrame_)
        jobNotes_.push_back("工作在標籤結束 (ESC Z) 之前就結束了: 最後一張標籤不會印出");
    if (labels_ == 0)
        jobNotes_.push_back("工作中沒有任何標籤");
    sink_.Finish(jobNotes_);
}

MonoFace& PreviewInterpreter::Face() {
    if (!face_)
        face_ = std::make_unique<MonoFace>();
    return *face_;
}

void PreviewInterpreter::Note(const std::string& text) {
    if (legendSeen_.count(text) != 0)
        return;
    if (legend_.size() >= kMaxLegend) {
        ++legendDropped_;
        return;
    }
    legendSeen_.insert(text);
    legend_.push_back(text);
}

std::string PreviewInterpreter::Shown(std::string_view bytes) const {
    const std::u32string text = codePage_.ToUnicode(bytes.substr(0, kMaxShown * 4));
    std::u32string shown;
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const char32_t c = text[i];
        if (c < 0x20 || c == 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            for (char k : std::string("<x") + hex[c >> 4] + hex[c & 15] + ">")
                shown += static_cast<char32_t>(k);
        } else {
            shown += c;
        }
    }
    std::string out = "「" + Utf8FromUnicode(shown);
    if (text.size() > kMaxShown || bytes.size() > kMaxShown * 4)
        out += "…";
    return out + "」";
}

void PreviewInterpreter::Stray() {
    if (inFrame_)
        Note("略過不屬於任何指令的位元組");
}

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
    at_ = Placement{baseX_, baseY_, 0};
    magH_ = magV_ = 1;
    pitch_ = 0;
    outlineWidth_ = outlineHeight_ = 0;
    narrowSpace_ = 1;
    wideSpace_ = 2;
    narrowBar_ = 1;
    wideBar_ = 2;
    varType_ = '1';
    pending2D_ = 0;
    pendingMatrix_ = false;
}

void PreviewInterpreter::EndFrame() {
    inFrame_ = false;
    if (!hasQuantity_)
        return;  // a settings block, not a label
    EnsureCanvas();
    ++labels_;
    PreviewLabel label;
    label.number = labels_;
    label.quantity = quantity_;
    label.canvas = &canvas_;
    label.labelLeft = labelLeft_;
    label.legend = std::move(legend_);
    if (legendDropped_ > 0)
        label.legend.push_back("另有 " + IntText(legendDropped_) + " 項未列出");
    legend_.clear();
    sink_.Label(label);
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
        throw QuernError("預覽的標籤尺寸 寬 " + IntText(width) + " 點、高 " + IntText(height) +
                         " 點 超過上限 " + IntText(kMaxPreviewDots) + " 點");
    }
    if (width <= 0 || height <= 0) {
        throw QuernError("預覽無法決定標籤尺寸: 寬 " + IntText(width) + " 點、高 " +
                         IntText(height) + " 點");
    }
    labelLeft_ = std::min(labelLeft_, static_cast<int>(width));
    canvas_.Reset(static_cast<int>(width), static_cast<int>(height));
    canvasReady_ = true;
}

void PreviewInterpreter::SetLabelSize(std::string_view digits) {
    // Height then width, four digits each; longer numbers split the text in halves.
    const std::size_t half = digits.size() == 8 || digits.size() % 2 != 0
                                 ? std::min<std::size_t>(4, digits.size())
                                 : digits.size() / 2;
    const bool readable = digits.size() <= 20;
    const std::int64_t height = readable ? DigitsAt(digits, 0, half) : -1;
    const std::int64_t width = readable ? DigitsAt(digits, half, digits.size() - half) : -1;
    if (height < 0 || width < 0) {
        Note("標籤尺寸指令無法讀取: <ESC>A1" + Readable(digits, 20));
        return;
    }
    sizeHeight_ = height;
    sizeWidth_ = width;
}

void PreviewInterpreter::SetBaseReference(std::string_view params) {
    // "A3H" nnnn "V" nnnn
    std::size_t pos = 3;
    const auto h = NumberAt(params, pos);
    std::optional<std::int64_t> v;
    if (pos < params.size() && params[pos] == 'V') {
        ++pos;
        v = NumberAt(params, pos);
    }
    if (!h || !v) {
        Unknown(params);
        return;
    }
    baseX_ = std::clamp<std::int64_t>(*h - 1, -kMaxPreviewDots, kMaxPreviewDots);
    baseY_ = std::clamp<std::int64_t>(*v - 1, -kMaxPreviewDots, kMaxPreviewDots);
}

void PreviewInterpreter::Command(const RawCommand& command) {
    const std::string_view b = command.body;
    if (b.empty())
        return;
    auto starts = [&](std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; };
    const bool digitAfter = b.size() > 1 && IsDigit(b[1]);

    if (b[0] == 'A' && (b.size() == 1 || !std::isalnum(static_cast<unsigned char>(b[1])))) {
        StartFrame();
        return;
    }
    if (!inFrame_)
        return;  // outside ESC A ... ESC Z the printer takes nothing
    if (command.cut && !starts("GB"))
        Note("指令過長或被截斷: <ESC>" + Readable(b, 16));

    switch (b[0]) {
        case 'Z':
            EndFrame();
            return;
        case 'Q':
            if (const auto q = WholeNumber(b.substr(1)); q && *q >= 0) {
                hasQuantity_ = true;
                quantity_ = *q;
                return;
            }
            break;
        case 'A':
            if (starts("A1") && b.size() >= 10 && AllDigits(b.substr(2))) {
                SetLabelSize(b.substr(2));
                return;
            }
            if (starts("A3H")) {
                SetBaseReference(b);
                return;
            }
            if (starts("AR"))
                return;
            break;
        case '~':
        case '\0':
        case '*':
        case '#':
            return;  // cut, memory and darkness settings: no ink
        case 'E':
            if (starts("EX0"))
                return;
            if (starts("EU")) {
                DataBar(b.substr(2));
                return;
            }
            break;
        case 'C':
            if (b.size() > 1 && b[1] != '\0' && std::strchr("SPIEDB", b[1]) != nullptr)
                return;  // printer settings
            break;
        case 'P':
            if (starts("PO3") || starts("PO2") || starts("PH") || starts("PC"))
                return;
            if (const auto p = WholeNumber(b.substr(1)); p && *p >= 0) {
                pitch_ = Clamp(*p, 0, kMaxPreviewDots);
                return;
            }
            break;
        case 'Y':
        case 'I':
            if (starts("YE") || starts("IG"))
                return;
            if (starts("IP0")) {
                Rfid(b.substr(3));
                return;
            }
            break;
        case 'W':
            if (starts("WD")) {
                CopyArea(b.substr(2));
                return;
            }
            if (starts("WB") || starts("WL")) {
                ResidentText(b.substr(0, 2), b.substr(2));
                return;
            }
            if (digitAfter && WholeNumber(b.substr(1)))
                return;  // zero slash setting
            break;
        case 'H':
        case 'V':
            if (const auto n = WholeNumber(b.substr(1))) {
                const std::int64_t dot =
                    std::clamp<std::int64_t>(*n - 1, -4 * kMaxPreviewDots, 4 * kMaxPreviewDots);
                if (b[0] == 'H') {
                    at_.x = baseX_ + dot;
                } else {
                    at_.y = baseY_ + dot;
                }
                return;
            }
            break;
        case '%':
            if (const auto d = WholeNumber(b.substr(1))) {
                if (*d >= 0 && *d <= 3) {
                    at_.direction = static_cast<int>(*d);
                } else {
                    at_.direction = 0;
                    Note("方向 " + IntText(*d) + " 無法辨識，以正向繪製");
                }
                return;
            }
            break;
        case 'L':
            if (b.size() == 5 && AllDigits(b.substr(1))) {
                magH_ = Clamp(DigitsAt(b, 1, 2), 1, 12);
                magV_ = Clamp(DigitsAt(b, 3, 2), 1, 12);
                return;
            }
            break;
        case '$':
            if (starts("$=")) {
                DrawText(b.substr(2), outlineWidth_, outlineHeight_, "向量字型文字");
                Note("向量字型以等寬字型近似");
            } else {
                OutlineSettings(b.substr(1));
            }
            return;
        case 'R':
            if (starts("RD")) {
                RasterText(b.substr(2));
                return;
            }
            break;
        case 'B':
            if (starts("BT")) {
                // "BT" type, narrow space, wide space, narrow bar, wide bar (two digits each)
                if (b.size() >= 11 && AllDigits(b.substr(3, 8))) {
                    narrowSpace_ = Clamp(DigitsAt(b, 3, 2), 1, 99);
                    wideSpace_ = Clamp(DigitsAt(b, 5, 2), 1, 99);
                    narrowBar_ = Clamp(DigitsAt(b, 7, 2), 1, 99);
                    wideBar_ = Clamp(DigitsAt(b, 9, 2), 1, 99);
                    varType_ = b[2];
                    return;
                }
                break;
            }
            if (starts("BW")) {
                VariableRatioBarcode(b.substr(2));
                return;
            }
            if (starts("BK")) {
                PDF417(b.substr(2));
                return;
            }
            if (starts("BX")) {
                pendingMatrix_ = true;
                matrixParams_.assign(b.substr(2));
                return;
            }
            break;
        case 'D':
            if (starts("DN")) {
                TwoDimensionalData(b.substr(2));
                return;
            }
            if (starts("DC") && pendingMatrix_) {
                DataMatrix(b.substr(2));
                return;
            }
            break;
        case '2':
            if (starts("2D30,") || starts("2D12,")) {
                pending2D_ = b[2] == '3' ? 'Q' : 'M';
                pending2DParams_.assign(b.substr(5));
                return;
            }
            break;
        case 'G':
            if (starts("GB")) {
                Graphic(b, command.cut);
                return;
            }
            break;
        case 'F':
            if (starts("FW")) {
                LineOrBox(b.substr(2));
                return;
            }
            break;
        case '(':
            Reverse(b.substr(1));
            return;
        default:
            break;
    }
    for (const auto& font : kResidentFonts) {
        const std::size_t n = std::strlen(font.code);
        if (b.substr(0, n) == font.code) {
            ResidentText(b.substr(0, n), b.substr(n));
            return;
        }
    }
    if (Barcode(b))
        return;
    Unknown(b);
}

void PreviewInterpreter::Unknown(std::string_view body) {
    Note("無法辨識的指令，未繪製: <ESC>" + Readable(body, 16));
}

// ---- drawing helpers -------------------------------------------------------------------

void PreviewInterpreter::FillLocal(std::int64_t u0, std::int64_t v0, std::int64_t u1,
                                   std::int64_t v1) {
    canvas_.Fill(at_.ToCanvas({u0, v0, u1, v1}));
}

void PreviewInterpreter::CheckInside(const DotRect& local, const std::string& what) {
    const DotRect r = at_.ToCanvas(local);
    if (r.Empty())
        return;
    if (r.x0 < labelLeft_ || r.y0 < 0 || r.x1 > canvas_.Width() || r.y1 > canvas_.Height())
        Note("超出標籤範圍，印不完整: " + what);
}

void PreviewInterpreter::Placeholder(int width, int height, std::string_view text,
                                     const std::string& note) {
    EnsureCanvas();
    width = std::max(width, 16);
    height = std::max(height, 16);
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
        DrawText(text, cell, std::min(15, height - 4), "", 2, 2);
    }
    Note(note);
    CheckInside({0, 0, width, height}, note);
}

// ---- texts -----------------------------------------------------------------------------

void PreviewInterpreter::ResidentText(std::string_view code, std::string_view text) {
    const ResidentFont* font = nullptr;
    for (const auto& f : kResidentFonts) {
        if (code == f.code)
            font = &f;
    }
    if (font == nullptr)
        return;
    const double scale = geometry_.dotsPerMm > 0 ? geometry_.dotsPerMm / 8.0 : 1.0;
    const int width = static_cast<int>(font->width * scale + 0.5) * magH_;
    const int height = static_cast<int>(font->height * scale + 0.5) * magV_;
    DrawText(text, width, height, "文字 " + Shown(text));
    Note("內建字型 " + std::string(code) + " 以等寬字型近似");
}

void PreviewInterpreter::OutlineSettings(std::string_view params) {
    // spacing letter "," width "," height "," variation CR
    std::size_t pos = 1;
    std::optional<std::int64_t> w, h;
    if (pos < params.size() && params[pos] == ',') {
        ++pos;
        w = NumberAt(params, pos);
        if (pos < params.size() && params[pos] == ',') {
            ++pos;
            h = NumberAt(params, pos);
        }
    }
    if (!w || !h) {
        Unknown(std::string("$") + std::string(params));
        return;
    }
    outlineWidth_ = Clamp(*w, 0, kMaxPreviewDots);
    outlineHeight_ = Clamp(*h, 0, kMaxPreviewDots);
}

void PreviewInterpreter::RasterText(std::string_view params) {
    // style letter, bold "," width "," height "," text
    std::size_t pos = 1;
    std::int64_t numbers[3] = {0, 0, 0};
    for (auto& n : numbers) {
        const auto v = NumberAt(params, pos);
        if (!v || pos >= params.size() || params[pos] != ',') {
            Unknown(std::string("RD") + std::string(params));
            return;
        }
        n = *v;
        ++pos;
    }
    const std::string_view text = params.substr(pos);
    DrawText(text, Clamp(numbers[1], 0, kMaxPreviewDots), Clamp(numbers[2], 0, kMaxPreviewDots),
             "文字 " + Shown(text));
    Note("點陣字型以等寬字型近似");
}

void PreviewInterpreter::DrawText(std::string_view text, int cellWidth, int cellHeight,
                                  const std::string& what, std::int64_t u0, std::int64_t v0) {
    EnsureCanvas();
    if (cellWidth <= 0 || cellHeight <= 0 || Trim(text).empty())
        return;
    const std::u32string chars = codePage_.ToUnicode(text);
    const DotRect whole{0, 0, canvas_.Width(), canvas_.Height()};
    std::int64_t u = u0;
    for (const char32_t c : chars) {
        const int w = IsWide(c) ? cellWidth * 2 : cellWidth;
        const DotRect cell = at_.ToCanvas({u, v0, u + w, v0 + cellHeight});
        const bool visible = cell.x0 < whole.x1 && cell.x1 > 0 && cell.y0 < whole.y1 && cell.y1 > 0;
        if (visible && c > 0x20 && !(c >= 0x7F && c <= 0xA0)) {
            const std::vector<InkRun>* glyph = Face().Glyph(c, w, cellHeight);
            if (glyph != nullptr) {
                for (const InkRun& run : *glyph)
                    FillLocal(u + run.x0, v0 + run.y, u + run.x1, v0 + run.y + 1);
            } else {
                // No face has the character (or the cell is too large to draw): its cell's
                // outline stands in for it.
                const std::int64_t t = std::max(1, std::min(w, cellHeight) / 12);
                const std::int64_t top = v0 + t, bottom = v0 + cellHeight - t;
                FillLocal(u + t, top, u + w - t, top + t);
                FillLocal(u + t, bottom - t, u + w - t, bottom);
                FillLocal(u + t, top, u + 2 * t, bottom);
                FillLocal(u + w - 2 * t, top, u + w - t, bottom);
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                Note(std::string("字元 ") + code + " 無法以字型繪製，以方框表示");
            }
        }
        u += w + pitch_;
    }
    if (!what.empty())
        CheckInside({u0, v0, std::max<std::int64_t>(u - pitch_, u0), v0 + cellHeight}, what);
}

// ---- linear barcodes -------------------------------------------------------------------

bool PreviewInterpreter::Barcode(std::string_view b) {
    // Optional ratio letters ("D" 1:2, "B" 1:3, "BD" 2:5), the type, module width (2 digits),
    // bar height (3 digits), the data.
    std::size_t i = 0;
    int numerator = 1, denominator = 2;
    bool ratio = true;
    if (b.substr(0, 2) == "BD") {
        i = 2;
        numerator = 2;
        denominator = 5;
    } else if (b[0] == 'B') {
        i = 1;
        denominator = 3;
    } else if (b[0] == 'D') {
        i = 1;
    } else {
        ratio = false;
    }
    if (i >= b.size())
        return false;
    const char type = b[i];
    if (!ratio && FindLinearType(type) == nullptr)
        return false;
    const std::string_view params = b.substr(i + 1);
    if (DigitsAt(params, 0, 5) < 0)
        return false;
    LinearBarcode(type, params, numerator, denominator);
    return true;
}

void PreviewInterpreter::LinearBarcode(char type, std::string_view params, int numerator,
                                       int denominator) {
    const int module = Clamp(DigitsAt(params, 0, 2), 1, 99);
    const int height = static_cast<int>(DigitsAt(params, 2, 3));
    std::string_view data = params.substr(5);
    if (type == 'C') {
        // Code 93 carries the data's length first.
        const std::int64_t length = DigitsAt(data, 0, 2);
        data = length < 0 ? std::string_view() : data.substr(2, static_cast<std::size_t>(length));
    }
    const int wide = (module * denominator * 2 + numerator) / (2 * numerator);
    const LinearWidths widths{module, wide, module, wide, module, module};
    DrawLinear(type, data, widths, height);
}

void PreviewInterpreter::VariableRatioBarcode(std::string_view params) {
    // inter-character gap (2 digits), bar height (3 digits), data
    const std::int64_t gap = DigitsAt(params, 0, 2), height = DigitsAt(params, 2, 3);
    if (gap < 0 || height < 0) {
        Unknown(std::string("BW") + std::string(params));
        return;
    }
    const LinearWidths widths{narrowBar_, wideBar_,          narrowSpace_,
                              wideSpace_, Clamp(gap, 0, 99), narrowBar_};
    DrawLinear(varType_, params.substr(5), widths, static_cast<int>(height));
}

void PreviewInterpreter::DrawLinear(char type, std::string_view data, const LinearWidths& w,
                                    int height) {
    EnsureCanvas();
    const LinearType* linear = FindLinearType(type);
    const std::string what =
        std::string(linear != nullptr ? linear->name : "條碼") + " " + Shown(data);
    if (linear == nullptr) {
        Placeholder(static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 11 * w.module,
                    height, data,
                    "條碼類型 " + Readable(std::string_view(&type, 1), 1) +
                        " 無法預覽，以方框表示: " + Shown(data));
        return;
    }
    std::vector<int> runs;
    bool firstDark = true;
    std::string error;
    if (type == 'G') {
        std::string text;
        runs = Code128Elements(Code128Codewords(data, text, error));
        if (!error.empty())
            runs.clear();
    } else {
        std::string prepared(data);
        if (type == '1') {
            // The printer's data carries the start and stop characters; libzint adds its own.
            if (!prepared.empty() && prepared.front() == '*')
                prepared.erase(0, 1);
            if (!prepared.empty() && prepared.back() == '*')
                prepared.pop_back();
        }
        const bool digitsOnly = AllDigits(prepared);
        const std::size_t n = prepared.size();
        if ((type == '3' && !(digitsOnly && (n == 12 || n == 13))) ||
            (type == '4' && !(digitsOnly && (n == 7 || n == 8))) ||
            (type == 'E' && !(digitsOnly && n >= 6 && n <= 8))) {
            error = "資料位數不符";
        } else {
            ZintRequest request;
            request.symbology = linear->symbology;
            // Data with its check digit is checked, not taken for a longer symbol.
            if ((type == '3' && n == 13) || (type == '4' && n == 8))
                request.symbology = BARCODE_EANX_CHK;
            if (type == 'E' && n == 8)
                request.symbology = BARCODE_UPCE_CHK;
            const ModuleGrid grid = EncodeSymbol(request, prepared, error);
            if (error.empty())
                runs = grid.Runs(0, firstDark);
        }
    }
    if (runs.empty()) {
        Placeholder(static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 11 * w.module,
                    height, data,
                    linear->name + std::string(" 無法繪製 (") + error + "): " + Shown(data));
        return;
    }
    std::int64_t u = 0;
    bool dark = firstDark;
    // Elements are counted from the first bar, so that inter-character gaps can be told.
    int element = firstDark ? 0 : -1;
    for (const int k : runs) {
        std::int64_t dots;
        if (linear->zintWide == 0) {
            dots = static_cast<std::int64_t>(k) * w.module;
        } else if (!dark && linear->charElements > 0 && element >= 0 &&
                   (element + 1) % (linear->charElements + 1) == 0) {
            dots = w.gap;
        } else if (k == 1) {
            dots = dark ? w.narrowBar : w.narrowSpace;
        } else {
            const int wideDots = dark ? w.wideBar : w.wideSpace;
            dots = (static_cast<std::int64_t>(k) * wideDots * 2 + linear->zintWide) /
                   (2 * linear->zintWide);
        }
        if (dark)
            FillLocal(u, 0, u + dots, height);
        u += dots;
        dark = !dark;
        ++element;
    }
    CheckInside({0, 0, u, height}, what);
}

// ---- GS1 DataBar, two-dimensional codes ------------------------------------------------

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
            int end = x;
            while (end < grid.columns && grid.Dark(row, end))
                ++end;
            FillLocal(static_cast<std::int64_t>(x) * moduleWidth, v,
                      static_cast<std::int64_t>(end) * moduleWidth, v + h);
            x = end;
        }
        v += h;
    }
    CheckInside({0, 0, static_cast<std::int64_t>(grid.columns) * moduleWidth, v}, what);
}

ModuleGrid PreviewInterpreter::EncodeFitting(ZintRequest request, std::string_view data,
                                             std::string& error, const std::string& name) {
    ModuleGrid grid = EncodeSymbol(request, data, error);
    if (!error.empty() && (request.option2 != 0 || request.option3 != 0)) {
        // The data decides the size when it does not fit the one asked for.
        Note(name + " 的尺寸容不下資料，改由資料決定");
        request.option2 = request.option3 = 0;
        error.clear();
        grid = EncodeSymbol(request, data, error);
    }
    return grid;
}

void PreviewInterpreter::DataBar(std::string_view params) {
    EnsureCanvas();
    // type (2 digits), narrow element width (2 digits), segment width (2 digits), data
    const std::int64_t code = DigitsAt(params, 0, 2), module = DigitsAt(params, 2, 2);
    std::string_view data = params.size() >= 6 ? params.substr(6) : std::string_view();
    const DataBarType* type = nullptr;
    for (const auto& t : kDataBarTypes) {
        if (t.code == code)
            type = &t;
    }
    const int m = Clamp(module, 1, 99);
    if (type == nullptr || module < 0) {
        Placeholder(static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 8 * m, 33 * m, data,
                    "EU 條碼類型無法預覽，以方框表示: <ESC>EU" + Readable(params, 6));
        return;
    }
    ZintRequest request;
    request.symbology = type->symbology;
    request.standardHeight = true;
    std::string prepared(data);
    if (type->symbology == BARCODE_DBAR_EXP) {
        if (!prepared.empty() && prepared[0] == '(') {
            request.inputMode = GS1_MODE | GS1PARENS_MODE;
        } else {
            request.inputMode = GS1_MODE;
        }
    } else {
        for (const char* prefix : {"(01)", "[01]"}) {
            if (prepared.rfind(prefix, 0) == 0)
                prepared.erase(0, 4);
        }
        if (type->code == 2) {
            request.standardHeight = false;
            request.height = 13;
        }
    }
    std::string error;
    const ModuleGrid grid = EncodeSymbol(request, prepared, error);
    if (!error.empty()) {
        Placeholder(static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 8 * m, 33 * m, data,
                    std::string(type->name) + " 無法繪製 (" + error + "): " + Shown(data));
        return;
    }
    // Rows of a given height keep it; the others share what is left of the symbol's height.
    float fixed = 0;
    int shared = 0;
    for (const float h : grid.rowHeights) {
        if (h > 0) {
            fixed += h;
        } else {
            ++shared;
        }
    }
    const float rest = shared > 0 ? std::max(grid.height - fixed, 1.0f) / shared : 0;
    std::vector<int> heights;
    for (const float h : grid.rowHeights)
        heights.push_back(static_cast<int>((h > 0 ? h : rest) * m + 0.5f));
    DrawRows(grid, m, heights, std::string(type->name) + " " + Shown(data));
}

void PreviewInterpreter::TwoDimensionalData(std::string_view params) {
    EnsureCanvas();
    std::string_view data = params;
    std::size_t digits = 0;
    while (digits < data.size() && IsDigit(data[digits]))
        ++digits;
    if (digits > 0 && digits < data.size() && data[digits] == ',')
        data.remove_prefix(digits + 1);
    const char kind = pending2D_;
    pending2D_ = 0;
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = pending2DParams_.find(',', start);
        fields.push_back(pending2DParams_.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    auto number = [&](std::size_t i, int fallback) {
        if (i >= fields.size())
            return fallback;
        const auto v = WholeNumber(Trim(fields[i]));
        return v ? Clamp(*v, 0, 99) : fallback;
    };
    std::string error;
    if (kind == 'Q') {
        // error level "," module size "," data type "," connect mode
        const std::string level(Trim(fields[0]));
        ZintRequest request;
        request.symbology = BARCODE_QRCODE;
        request.option1 = level == "L" ? 1 : level == "Q" ? 3 : level == "H" ? 4 : 2;
        const int module = std::max(number(1, 2), 1);
        const ModuleGrid grid = EncodeSymbol(request, data, error);
        if (!error.empty()) {
            Placeholder(25 * module, 25 * module, data,
                        "QR Code 無法繪製 (" + error + "): " + Shown(data));
            return;
        }
        DrawRows(grid, module, std::vector<int>(static_cast<std::size_t>(grid.rows), module),
                 "QR Code " + Shown(data));
    } else if (kind == 'M') {
        // module width "," row height "," columns "," symbol size
        const int module = std::max(number(0, 2), 1), rowHeight = std::max(number(1, 4), 1);
        const int columns = number(2, 0);
        ZintRequest request;
        request.symbology = BARCODE_MICROPDF417;
        request.option2 = columns >= 1 && columns <= 4 ? columns : 0;
        const ModuleGrid grid = EncodeFitting(request, data, error, "MicroPDF417");
        if (!error.empty()) {
            Placeholder(38 * module, 8 * rowHeight, data,
                        "MicroPDF417 無法繪製 (" + error + "): " + Shown(data));
            return;
        }
        DrawRows(grid, module, std::vector<int>(static_cast<std::size_t>(grid.rows), rowHeight),
                 "MicroPDF417 " + Shown(data));
    } else {
        Note("二維條碼資料 (<ESC>DN) 之前沒有條碼設定，未繪製");
    }
}

void PreviewInterpreter::PDF417(std::string_view params) {
    // module width, row height (2 digits each), security level (1), code words per row, rows
    // (2 digits each), data count (4 digits), data
    if (DigitsAt(params, 0, 13) < 0)
        return;  // no data: the printer draws nothing
    EnsureCanvas();
    const int module = Clamp(DigitsAt(params, 0, 2), 1, 99);
    const int rowHeight = Clamp(DigitsAt(params, 2, 2), 1, 99);
    const std::string_view data = params.substr(13);
    ZintRequest request;
    request.symbology = BARCODE_PDF417;
    request.option1 = static_cast<int>(DigitsAt(params, 4, 1));
    const auto columns = DigitsAt(params, 5, 2), rows = DigitsAt(params, 7, 2);
    request.option2 = columns >= 1 && columns <= 30 ? static_cast<int>(columns) : 0;
    request.option3 = rows >= 3 && rows <= 90 ? static_cast<int>(rows) : 0;
    std::string error;
    const ModuleGrid grid = EncodeFitting(request, data, error, "PDF417");
    if (!error.empty()) {
        Placeholder(69 * module, 9 * rowHeight, data,
                    "PDF417 無法繪製 (" + error + "): " + Shown(data));
        return;
    }
    DrawRows(grid, module, std::vector<int>(static_cast<std::size_t>(grid.rows), rowHeight),
             "PDF417 " + Shown(data));
}

void PreviewInterpreter::DataMatrix(std::string_view data) {
    EnsureCanvas();
    pendingMatrix_ = false;
    // format, error correction level, cell width, cell pitch (2 digits each), cells across,
    // cell lines (3 digits each), mirror (1), guide cell thickness (2)
    const std::string_view p = matrixParams_;
    const int cell = Clamp(std::max<std::int64_t>(DigitsAt(p, 4, 2), 1), 1, 99);
    const int pitch = Clamp(std::max<std::int64_t>(DigitsAt(p, 6, 2), 1), 1, 99);
    const std::int64_t across = DigitsAt(p, 8, 3), lines = DigitsAt(p, 11, 3);
    const bool mirror = p.size() > 14 && p[14] == '1';
    ZintRequest request;
    request.symbology = BARCODE_DATAMATRIX;
    if (across > 0 || lines > 0) {
        for (std::size_t i = 0; i < kMatrixSizes.size(); ++i) {
            if (kMatrixSizes[i].columns == across && kMatrixSizes[i].rows == lines)
                request.option2 = static_cast<int>(i) + 1;
        }
        if (request.option2 == 0)
            Note("Data Matrix 的格數 " + IntText(across) + "×" + IntText(lines) +
                 " 不是 ECC 200 的尺寸，改由資料決定");
    }
    std::string error;
    const ModuleGrid grid = EncodeFitting(request, data, error, "Data Matrix");
    if (!error.empty()) {
        Placeholder(10 * pitch, 10 * pitch, data,
                    "Data Matrix 無法繪製 (" + error + "): " + Shown(data));
        return;
    }
    for (int row = 0; row < grid.rows; ++row) {
        for (int x = 0; x < grid.columns; ++x) {
            if (!grid.Dark(row, mirror ? grid.columns - 1 - x : x))
                continue;
            const std::int64_t u = static_cast<std::int64_t>(x) * pitch,
                               v = static_cast<std::int64_t>(row) * pitch;
            FillLocal(u, v, u + cell, v + cell);
        }
    }
    CheckInside({0, 0, static_cast<std::int64_t>(grid.columns - 1) * pitch + cell,
                 static_cast<std::int64_t>(grid.rows - 1) * pitch + cell},
                "Data Matrix " + Shown(data));
}

// ---- graphics, lines and areas ---------------------------------------------------------

void PreviewInterpreter::Graphic(std::string_view body, bool cut) {
    EnsureCanvas();
    // "GB", bytes per row (3 digits), bands of eight rows (3 digits), the rows top first.
    const std::int64_t across = DigitsAt(body, 2, 3), bands = DigitsAt(body, 5, 3);
    if (across < 0 || bands < 0) {
        Unknown(body);
        return;
    }
    const std::string_view data = body.substr(8);
    const std::int64_t rows = bands * 8;
    const std::int64_t want = across * rows;
    if (cut || static_cast<std::int64_t>(data.size()) < want) {
        Note("圖形資料不完整: 應有 " + IntText(want) + " 位元組，只有 " + IntText(data.size()) +
             " 位元組");
    }
    const DotRect whole{0, 0, canvas_.Width(), canvas_.Height()};
    for (std::int64_t y = 0; y < rows; ++y) {
        const DotRect band = at_.ToCanvas({0, y, across * 8, y + 1});
        if (band.x1 <= whole.x0 || band.x0 >= whole.x1 || band.y1 <= whole.y0 ||
            band.y0 >= whole.y1) {
            continue;
        }
        const std::int64_t rowStart = y * across;
        if (rowStart >= static_cast<std::int64_t>(data.size()))
            break;
        const std::int64_t bytes =
            std::min<std::int64_t>(across, static_cast<std::int64_t>(data.size()) - rowStart);
        std::int64_t start = -1;
        for (std::int64_t x = 0; x <= bytes * 8; ++x) {
            bool ink = false;
            if (x < bytes * 8) {
                const auto byte = static_cast<unsigned char>(data[rowStart + x / 8]);
                ink = (byte & (0x80 >> (x % 8))) != 0;
            }
            if (ink && start < 0) {
                start = x;
            } else if (!ink && start >= 0) {
                FillLocal(start, y, x, y + 1);
                start = -1;
            }
        }
    }
    CheckInside({0, 0, across * 8, rows},
                "圖形 (" + IntText(across * 8) + "×" + IntText(rows) + " 點)");
}

void PreviewInterpreter::LineOrBox(std::string_view params) {
    // tt "V" llll | tt "H" llll | vv hh "V" llll "H" mmmm
    std::size_t pos = 0;
    while (pos < params.size() && IsDigit(params[pos]))
        ++pos;
    const std::string_view thickness = params.substr(0, pos);
    if (thickness.empty() || pos >= params.size() || (params[pos] != 'V' && params[pos] != 'H')) {
        Unknown(std::string("FW") + std::string(params));
        return;
    }
    const char first = params[pos++];
    const auto length = NumberAt(params, pos);
    std::optional<std::int64_t> width;
    if (first == 'V' && pos < params.size() && params[pos] == 'H') {
        ++pos;
        width = NumberAt(params, pos);
    }
    if (!length || pos != params.size() || *length < 0 || (width && *width < 0)) {
        Unknown(std::string("FW") + std::string(params));
        return;
    }
    EnsureCanvas();
    const std::int64_t l = std::min<std::int64_t>(*length, 4 * kMaxPreviewDots);
    if (width) {
        // A box: the vertical sides' thickness (two digits), then the horizontal sides'.
        const std::size_t split = std::min<std::size_t>(2, thickness.size() - 1);
        const std::int64_t vv = DigitsAt(thickness, 0, std::max<std::size_t>(split, 1));
        const std::int64_t hh =
            split == 0
                ? vv
                : DigitsAt(thickness, split, std::min<std::size_t>(thickness.size() - split, 12));
        const std::int64_t m = std::min<std::int64_t>(*width, 4 * kMaxPreviewDots);
        FillLocal(0, 0, m, hh);
        FillLocal(0, l - hh, m, l);
        FillLocal(0, 0, vv, l);
        FillLocal(m - vv, 0, m, l);
        CheckInside({0, 0, m, l}, "方框");
        return;
    }
    const std::int64_t t = std::min<std::int64_t>(
        DigitsAt(thickness, 0, std::min<std::size_t>(thickness.size(), 12)), 4 * kMaxPreviewDots);
    if (first == 'V') {
        FillLocal(0, 0, t, l);
        CheckInside({0, 0, t, l}, "直線");
    } else {
        FillLocal(0, 0, l, t);
        CheckInside({0, 0, l, t}, "橫線");
    }
}

void PreviewInterpreter::Reverse(std::string_view params) {
    // width "," height
    std::size_t pos = 0;
    const auto w = NumberAt(params, pos);
    std::optional<std::int64_t> h;
    if (pos < params.size() && params[pos] == ',') {
        ++pos;
        h = NumberAt(params, pos);
    }
    if (!w || !h || pos != params.size()) {
        Unknown(std::string("(") + std::string(params));
        return;
    }
    EnsureCanvas();
    const DotRect local{0, 0, std::min<std::int64_t>(*w, 4 * kMaxPreviewDots),
                        std::min<std::int64_t>(*h, 4 * kMaxPreviewDots)};
    canvas_.Invert(at_.ToCanvas(local));
    CheckInside(local, "反白區域");
}

void PreviewInterpreter::CopyArea(std::string_view params) {
    // "H" left "V" top "X" width "Y" height; the source is given in dots from the base
    // reference point and is copied upright to the current position.
    std::int64_t values[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    const char letters[4] = {'H', 'V', 'X', 'Y'};
    for (int i = 0; i < 4; ++i) {
        if (pos >= params.size() || params[pos] != letters[i]) {
            Unknown(std::string("WD") + std::string(params));
            return;
        }
        ++pos;
        const auto v = NumberAt(params, pos);
        if (!v) {
            Unknown(std::string("WD") + std::string(params));
            return;
        }
        values[i] = std::clamp<std::int64_t>(*v, -4 * kMaxPreviewDots, 4 * kMaxPreviewDots);
    }
    EnsureCanvas();
    const DotRect from{baseX_ + values[0], baseY_ + values[1], baseX_ + values[0] + values[2],
                       baseY_ + values[1] + values[3]};
    canvas_.Copy(from, at_.x, at_.y);
    const Placement saved = at_;
    at_.direction = 0;
    CheckInside({0, 0, values[2], values[3]}, "複製區域");
    at_ = saved;
}

void PreviewInterpreter::Rfid(std::string_view params) {
    // "e:z,d:" EPC, then optional elements ("," "i:" value), ";". Only the EPC is shown: the
    // other elements may hold access codes.
    const std::string_view body = params.substr(0, params.find(';'));
    std::string epc;
    bool haveEpc = false;
    int others = 0;
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t comma = body.find(',', start);
        const std::string_view element = body.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!haveEpc && element.substr(0, 2) == "d:") {
            epc = Shown(element.substr(2));
            haveEpc = true;
        } else if (haveEpc) {
            ++others;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    std::string note = "RFID 標籤寫入 (不列印): EPC " + (haveEpc ? epc : std::string("(無)"));
    if (others > 0)
        note += "；其他 " + IntText(others) + " 個欄位已遮蔽 (****)";
    Note(note);
}

}  // namespace quern
