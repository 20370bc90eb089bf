#include "objects/printer_barcode.h"

#include <cmath>
#include <optional>

#include "commands/codes.h"
#include "commands/symbologies.h"
#include "commands/writer.h"
#include "fields/code128.h"
#include "fields/gs1128.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_program.h"
#include "objects/render_cache.h"
#include "platform/text/codepage.h"

namespace quern {

namespace {

constexpr char kCode39 = TypeCharacterOf(Symbology::kCode39);
constexpr char kCode93 = TypeCharacterOf(Symbology::kCode93);
constexpr char kCode128 = TypeCharacterOf(Symbology::kCode128);

// The layout's own BARCODE letters, which the printer does not know: a GS1-128 value, and
// Code 128 data that starts in subset A, B or C. Any other letter is the printer's type
// character.
constexpr char kGs1128Value = 'U';
constexpr char kCode128FromSubsetA = 'X';
constexpr char kCode128FromSubsetB = 'Y';
constexpr char kCode128FromSubsetC = 'Z';

// The barcode command's variable part for one value.
struct PreparedData {
    char typeLetter;
    std::string lengthField;
    std::string_view startCode;  // sent before the data, not part of it
    std::string data;
};

// Empty when the value cannot be sent as this type (the object prints nothing).
std::optional<PreparedData> PrepareData(char type, std::string_view value) {
    switch (type) {
        case kCode39:
            return PreparedData{kCode39, {}, {}, WithCode39StartStop(value)};
        case kCode93:
            return PreparedData{kCode93,
                                FixedWidthText(static_cast<std::int64_t>(value.size()), 2, "C nn"),
                                {},
                                std::string(value)};
        case kCode128:
            if (value.size() == 1)
                return PreparedData{kCode128, {}, ">H", Code128CharText(value[0])};
            if (!IsCode128Text(value))
                return std::nullopt;
            return PreparedData{kCode128, {}, {}, Code128Subsets(value)};
        case kGs1128Value: {
            std::string data = CheckGS1128(value);
            // A failed check prints its message as Code 39, for this record only.
            const char letter = IsGS1128Error(data) ? kCode39 : kCode128;
            return PreparedData{letter, {}, {}, std::move(data)};
        }
        case kCode128FromSubsetA:
            return PreparedData{kCode128, {}, ">G", std::string(value)};
        case kCode128FromSubsetB:
            return PreparedData{kCode128, {}, ">H", std::string(value)};
        case kCode128FromSubsetC:
            return PreparedData{kCode128, {}, ">I", std::string(value)};
        default:
            return PreparedData{type, {}, {}, std::string(value)};
    }
}

// Wide-to-narrow ratio letters, from the ratio text's third character ("1:2", "1:3", "2:5").
std::string_view RatioLetters(std::string_view ratio) {
    if (ratio.size() < 3)
        return {};
    switch (ratio[2]) {
        case '2':
            return code::kRatio1To2;
        case '3':
            return code::kRatio1To3;
        case '5':
            return code::kRatio2To5;
        default:
            return {};
    }
}

// For a check: the first character of a value that Code 128 cannot carry, which leaves the
// barcode out.
void NoteNotCode128(const JobContext& job, std::string_view value) {
    HostDrawingNote* note = job.Cache().DrawingNote();
    if (note == nullptr)
        return;
    std::size_t place = 0;
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t length = job.Code().CharLength(value, i);
        ++place;
        if (!IsCode128Text(value.substr(i, length))) {
            const std::u32string c = job.Code().ToUnicode(value.substr(i, length));
            note->undrawable = c.empty() ? U'?' : c.front();
            note->undrawableAt = place;
            note->undrawableBy = "Code 128";
            return;
        }
        i += length;
    }
}

}  // namespace

long double BarcodeModuleMm(std::int32_t moduleWidthDots) {
    switch (moduleWidthDots) {
        case 3:
            return 0.27912087912087913L;
        case 2:
            return 0.18676470588235294L;
        default:
            return 0.09304029304029304L;
    }
}

std::string WithCode39StartStop(std::string_view value) {
    std::string out;
    if (!value.starts_with('*'))
        out += '*';
    out += value;
    // After the start character: an empty value becomes "*" alone.
    if (!out.ends_with('*'))
        out += '*';
    return out;
}

void PrinterBarcode::Load(const SectionReader& s) {
    LoadPosition(s);
    ratio = s.Text("RATIO", "1:2");
    barcodeType = s.Letter("BARCODE", kCode128FromSubsetC);
    moduleWidthDots = s.Integer("Space", 1);
    heightMm = s.Float("HEIGHT", 10);
    rotation = Rotation::FromDegrees(s.Integer("Rotate", 0));
    alignment = s.Integer("ALIGNMENT", 0);
    centringOffsetMm = s.Float("HOffSet", 0);
    text = s.Template("TEXT");
    valueType = s.ValueType();
}

void PrinterBarcode::Prepare(const JobContext& job) {
    centred_ = alignment > 0 && job.DotsPerMm() == 12;
    place_.Prepare([&](std::string& out) {
        at_ = job.PositionOf(*this);
        AppendDirection(out, rotation.code);
        AppendPosition(out, at_.h + positionAdds.h, at_.v + positionAdds.v);
        out += code::kEsc;
        out += RatioLetters(ratio);
    });
    sizes_.Prepare([&](std::string& out) {
        AppendFixedWidth(out, moduleWidthDots, 2, "nn");
        AppendFixedWidth(out, job.Dots(heightMm), 3, "hhh");
    });
    code128Head_.Prepare([&](std::string& out) {
        out += place_.Text();
        out += kCode128;
        out += sizes_.Text();
    });
}

void PrinterBarcode::AppendCommands(const JobContext& job, std::string_view record,
                                    std::string& out) const {
    const std::string& place = place_.Text();
    const std::string& sizes = sizes_.Text();
    const std::string_view value = job.CommandTextInBuffer(text, valueType, record);
    if (Trim(value).empty())
        return;
    if (barcodeType == kCode128 && value.size() > 1 && !centred_) {
        // Code 128 subset codes go straight into the job.
        if (!job.IsCode128Value(value, record)) {
            NoteNotCode128(job, value);
            return;
        }
        out += code128Head_.Text();
        AppendCode128Subsets(out, value);
        return;
    }
    const std::optional<PreparedData> prepared = PrepareData(barcodeType, value);
    if (!prepared) {
        NoteNotCode128(job, value);
        return;
    }
    if (barcodeType == kGs1128Value && prepared->typeLetter == kCode39) {
        if (HostDrawingNote* note = job.Cache().DrawingNote()) {
            note->dataPlaceholder = prepared->data;
            note->placeholderSymbology = "Code 39";
        }
    }
    if (centred_ && prepared->typeLetter == kCode128) {
        // The symbol is (n + 3) modules of characters wide; centre it on the label width.
        const auto n = static_cast<long double>(prepared->data.size());
        const long double symbolMm = (n + 3) * BarcodeModuleMm(moduleWidthDots) * 10;
        const long double shift =
            job.DotsPerMm() * (centringOffsetMm + (job.LabelWidthMm() - symbolMm) / 2);
        // Whole already; raises beyond 32 bits.
        const std::int64_t h = at_.h + RoundHalfAway(std::trunc(shift));
        AppendDirection(out, rotation.code);
        AppendPosition(out, h + positionAdds.h, at_.v + positionAdds.v);
        out += code::kEsc;
        out += RatioLetters(ratio);
    } else {
        out += place;
    }
    out += prepared->typeLetter;
    out += sizes;
    out += prepared->lengthField;
    out += prepared->startCode;
    out += prepared->data;
}

bool PrinterBarcode::Compile(LabelProgram& program) const {
    // Code 128 subset codes of a field, the symbol placed where the layout says; every other
    // symbology, and a symbol centred on each label, the general way.
    FixedFieldTrim trim = FixedFieldTrim::kNone;
    if (barcodeType != kCode128 || centred_ || !code128Head_.Ready() ||
        !FixedFieldViewTrim(text, valueType, trim))
        return false;
    return program.AddCode128(code128Head_.Text(), *text.columns, trim);
}

}  // namespace quern
