#include "layout/objects/printer_barcode.h"

#include <cmath>
#include <optional>

#include "commands/writer.h"
#include "fields/code128.h"
#include "fields/gs1128.h"
#include "fields/numtext.h"
#include "layout/job_context.h"
#include "layout/label_layout.h"

namespace quern {

namespace {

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
        case '1':
            return PreparedData{'1', {}, {}, WithCode39StartStop(value)};
        case 'C':
            return PreparedData{
                'C', FixedWidthText(static_cast<std::int64_t>(value.size()), 2, "C nn"), {},
                std::string(value)};
        case 'G':
            if (value.size() == 1)
                return PreparedData{'G', {}, ">H", Code128CharText(value[0])};
            if (!IsCode128Text(value))
                return std::nullopt;
            return PreparedData{'G', {}, {}, Code128Subsets(value)};
        case 'U': {
            std::string data = CheckGS1128(value);
            // A failed check prints its message as Code 39, for this record only.
            const char letter = IsGS1128Error(data) ? '1' : 'G';
            return PreparedData{letter, {}, {}, std::move(data)};
        }
        case 'X':
            return PreparedData{'G', {}, ">G", std::string(value)};
        case 'Y':
            return PreparedData{'G', {}, ">H", std::string(value)};
        case 'Z':
            return PreparedData{'G', {}, ">I", std::string(value)};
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
            return "D";
        case '3':
            return "B";
        case '5':
            return "BD";
        default:
            return {};
    }
}

// Width of one module in millimetres at 12 dots per millimetre, by module width in dots.
long double ModuleMillimetres(std::int32_t moduleWidth) {
    switch (moduleWidth) {
        case 3:
            return 0.27912087912087913L;
        case 2:
            return 0.18676470588235294L;
        default:
            return 0.09304029304029304L;
    }
}

}  // namespace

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
    barcodeType = s.Letter("BARCODE", 'Z');
    moduleWidthDots = s.Integer("Space", 1);
    heightMm = s.Float("HEIGHT", 10);
    rotation = Rotation::FromDegrees(s.Integer("Rotate", 0));
    alignment = s.Integer("ALIGNMENT", 0);
    centringOffsetMm = s.Float("HOffSet", 0);
    text = s.Template("TEXT");
    valueType = s.ValueType();
}

void PrinterBarcode::Prepare(const JobContext& job) {
    const LabelLayout& label = job.Layout();
    centred_ = alignment > 0 && label.dotsPerMm == 12;
    place_.Prepare([&](std::string& out) {
        at_ = job.PositionOf(*this);
        AppendDirection(out, rotation.code);
        AppendPosition(out, at_.h + 1, at_.v + 1);
        out += code::kEsc;
        out += RatioLetters(ratio);
    });
    sizes_.Prepare([&](std::string& out) {
        AppendFixedWidth(out, moduleWidthDots, 2, "nn");
        AppendFixedWidth(out, job.Dots(heightMm), 3, "hhh");
    });
}

void PrinterBarcode::AppendCommands(const JobContext& job, std::string_view record,
                                    std::string& out) const {
    const std::string& place = place_.Text();
    const std::string& sizes = sizes_.Text();
    const std::string_view value = job.CommandTextInBuffer(text, valueType, record);
    if (Trim(value).empty())
        return;
    if (barcodeType == 'G' && value.size() > 1 && !centred_) {
        // Code 128 subset codes go straight into the job.
        if (!IsCode128Text(value))
            return;
        out += place;
        out += 'G';
        out += sizes;
        AppendCode128Subsets(out, value);
        return;
    }
    const std::optional<PreparedData> prepared = PrepareData(barcodeType, value);
    if (!prepared)
        return;
    if (centred_ && prepared->typeLetter == 'G') {
        // The symbol is (n + 3) modules of characters wide; centre it on the label width.
        const LabelLayout& label = job.Layout();
        const auto n = static_cast<long double>(prepared->data.size());
        const long double symbolMm = (n + 3) * ModuleMillimetres(moduleWidthDots) * 10;
        const long double shift =
            label.dotsPerMm * (centringOffsetMm + (label.labelWidthMm - symbolMm) / 2);
        // Whole already; raises beyond 32 bits.
        const std::int64_t h = at_.h + RoundHalfAway(std::trunc(shift));
        AppendDirection(out, rotation.code);
        AppendPosition(out, h + 1, at_.v + 1);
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

}  // namespace quern
