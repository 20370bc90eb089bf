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
std::optional<PreparedData> PrepareData(char type, const std::string& value) {
    switch (type) {
        case '1':
            return PreparedData{'1', {}, {}, WithCode39StartStop(value)};
        case 'C':
            return PreparedData{
                'C', FixedWidthText(static_cast<std::int64_t>(value.size()), 2, "C nn"), {}, value};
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
            return PreparedData{'G', {}, ">G", value};
        case 'Y':
            return PreparedData{'G', {}, ">H", value};
        case 'Z':
            return PreparedData{'G', {}, ">I", value};
        default:
            return PreparedData{type, {}, {}, value};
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

void PrinterBarcode::AppendCommands(const JobContext& job, std::string_view record,
                                    std::string& out) const {
    const LabelLayout& label = job.Layout();
    DotPosition at = job.PositionOf(*this);
    const std::int32_t height = job.Dots(heightMm);
    const std::string value = job.ComposeCommandText(text, valueType, record);
    if (Trim(value).empty())
        return;
    const std::optional<PreparedData> prepared = PrepareData(barcodeType, value);
    if (!prepared)
        return;
    if (alignment > 0 && prepared->typeLetter == 'G' && label.dotsPerMm == 12) {
        // The symbol is (n + 3) modules of characters wide; centre it on the label width.
        const auto n = static_cast<long double>(prepared->data.size());
        const long double symbolMm = (n + 3) * ModuleMillimetres(moduleWidthDots) * 10;
        const long double shift =
            label.dotsPerMm * (centringOffsetMm + (label.labelWidthMm - symbolMm) / 2);
        at.h += RoundHalfAway(std::trunc(shift));  // whole already; raises beyond 32 bits
    }
    AppendDirection(out, rotation.code);
    AppendPosition(out, at.h + 1, at.v + 1);
    out += code::kEsc;
    out += RatioLetters(ratio);
    out += prepared->typeLetter;
    AppendFixedWidth(out, moduleWidthDots, 2, "nn");
    AppendFixedWidth(out, height, 3, "hhh");
    out += prepared->lengthField;
    out += prepared->startCode;
    out += prepared->data;
}

}  // namespace quern
