#include "dump/job_dump.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "commands/codes.h"
#include "commands/symbologies.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"

namespace quern {

namespace {

using param::DigitsAt;
using param::NumberAt;
using param::Readable;
using param::WholeNumber;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

constexpr const char* kDataBarNames[] = {
    "?",       "omnidirectional", "truncated", "stacked", "stacked omnidirectional",
    "limited", "expanded",
};

constexpr const char* kDirections[] = {"upright", "turned 90° anticlockwise", "turned 180°",
                                       "turned 90° clockwise"};

// A 32-bit FNV-1a checksum, so that two graphics with the same size can be told apart.
std::string Checksum(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

}  // namespace

JobDump::JobDump(std::ostream& out, double dotsPerMm, CodePage codePage, bool labelsAreRecords)
    : out_(out),
      dotsPerMm_(dotsPerMm > 0 ? dotsPerMm : 8.0),
      codePage_(std::move(codePage)),
      labelsAreRecords_(labelsAreRecords),
      reader_([this](const RawCommand& c) { Command(c); },
              [this](std::size_t n) {
                  // Between labels the job holds runs of zero bytes, which the printer passes
                  // over; inside a label such bytes are worth seeing.
                  if (inFrame_)
                      frame_.push_back("(" + IntText(static_cast<std::int64_t>(n)) +
                                       " bytes outside any command)");
              }) {}

void JobDump::Feed(std::string_view bytes) {
    reader_.Feed(bytes);
}

void JobDump::Finish() {
    reader_.Finish();
    if (inFrame_) {
        frame_.push_back("(the job ends before the label's end)");
        EndFrame();
    }
    out_ << "end of job: " << labels_ << (labels_ == 1 ? " label" : " labels") << "\n";
    out_.flush();
}

void JobDump::EndFrame() {
    if (frameIsLabel_) {
        ++labels_;
        out_ << "label " << labels_;
        if (labelsAreRecords_)
            out_ << " (line " << labels_ << ")";
        out_ << "\n";
    } else {
        out_ << "settings\n";
    }
    for (const std::string& line : frame_)
        out_ << "  " << line << "\n";
    frame_.clear();
    inFrame_ = false;
}

void JobDump::Command(const RawCommand& command) {
    const std::string_view body = command.body;
    if (body.empty())
        return;
    const RfidExposure exposure = rfidSecrets_.Next(command);
    if (OpensLabelFrame(body)) {
        if (inFrame_) {
            frame_.push_back("(the next label starts before this one ends)");
            EndFrame();
        }
        inFrame_ = true;
        frameIsLabel_ = false;
        pending2d_ = 0;
        return;
    }
    if (!inFrame_) {
        out_ << "outside a label: "
             << (exposure == RfidExposure::kWhole ? "<ESC>" + Readable(body, 40)
                                                  : Masked(body, exposure))
             << "\n";
        return;
    }
    // What follows ESC "Z" up to the next command (the zero runs between labels) is no part
    // of it.
    if (StartsWith(body, code::kLabelEnd)) {
        EndFrame();
        return;
    }
    if (StartsWith(body, code::kQuantity) && WholeNumber(body.substr(code::kQuantity.size())))
        frameIsLabel_ = true;
    std::string line = exposure == RfidExposure::kWhole ? Describe(body) : Masked(body, exposure);
    if (command.cut)
        line += " (cut short)";
    frame_.push_back(std::move(line));
}

std::string JobDump::Dots(std::int64_t dots) const {
    char mm[32];
    std::snprintf(mm, sizeof mm, "%.2f", static_cast<double>(dots) / dotsPerMm_);
    return IntText(dots) + " dots (" + mm + " mm)";
}

std::string JobDump::Text(std::string_view bytes) const {
    return "\"" + param::ReadableText(codePage_.ToUnicode(bytes), U"\"", true) + "\"";
}

std::string JobDump::Masked(std::string_view body, RfidExposure exposure) const {
    if (exposure == RfidExposure::kNothing)
        return "<ESC>… a command after an RFID write, which may hold its codes: not shown";
    const RfidWriteShown shown = ShownOfRfidWrite(body.substr(code::kRfidWrite.size()));
    std::string line = "<ESC>" + std::string(code::kRfidWrite) + " RFID tag write: EPC " +
                       (shown.epc ? Text(*shown.epc) : std::string("(none)"));
    if (shown.masked > 0)
        line += ", " + IntText(shown.masked) + " more elements ****";
    return line;
}

std::string JobDump::Describe(std::string_view b) {
    const std::string raw = "<ESC>" + Readable(b, 24);
    if (auto d = DescribeGraphicOrFrame(b, raw))
        return *d;
    if (auto d = DescribeSymbol(b, raw))
        return *d;
    if (auto d = DescribeTextOrArea(b, raw))
        return *d;
    if (auto d = DescribePrinterBarcode(b))
        return *d;
    return DescribeSetting(b, raw);
}

std::optional<std::string> JobDump::DescribeGraphicOrFrame(std::string_view b,
                                                           const std::string& raw) const {
    if (StartsWith(b, code::kGraphic)) {
        const std::string_view p = b.substr(code::kGraphic.size());
        const std::int64_t across = DigitsAt(p, 0, 3), bands = DigitsAt(p, 3, 3);
        if (across < 0 || bands < 0)
            return raw + " graphic (unreadable size)";
        const std::string_view data = p.substr(6);
        std::int64_t ink = 0;
        for (const char c : data)
            ink += __builtin_popcount(static_cast<unsigned char>(c));
        const std::int64_t dots = static_cast<std::int64_t>(data.size()) * 8;
        char share[32];
        std::snprintf(share, sizeof share, "%.1f", dots > 0 ? 100.0 * ink / dots : 0.0);
        return "<ESC>" + std::string(code::kGraphic) + std::string(p.substr(0, 6)) + " graphic " +
               IntText(across * 8) + "x" + IntText(bands * 8) + " dots, " +
               IntText(static_cast<std::int64_t>(data.size())) + " bytes, ink " + share +
               "%, checksum " + Checksum(data);
    }
    if (StartsWith(b, code::kBaseReference)) {
        std::size_t pos = code::kBaseReference.size() + code::kHorizontal.size();
        const auto h = NumberAt(b, pos);
        ++pos;
        const auto v = NumberAt(b, pos);
        if (h && v)
            return raw + " base reference point: across " + Dots(*h - 1) + ", down " + Dots(*v - 1);
        return raw + " base reference point (unreadable)";
    }
    if (StartsWith(b, code::kLabelSize)) {
        const std::string_view p = b.substr(code::kLabelSize.size());
        return raw + " label size: height " + Dots(DigitsAt(p, 0, 4)) + ", width " +
               Dots(DigitsAt(p, 4, 4));
    }
    return std::nullopt;
}

std::optional<std::string> JobDump::DescribeSymbol(std::string_view b, const std::string& raw) {
    if (StartsWith(b, code::kQrCode)) {
        pending2d_ = 'Q';
        return raw + " QR Code settings (error level, module dots, data type, connection)";
    }
    if (StartsWith(b, code::kMicroPdf417)) {
        pending2d_ = 'M';
        return raw + " MicroPDF417 settings (module dots, row dots, columns, size)";
    }
    if (StartsWith(b, code::kTwoDimensionalData)) {
        std::string_view data = b.substr(code::kTwoDimensionalData.size());
        const std::size_t comma = data.find(',');
        if (comma != std::string_view::npos && comma > 0 && param::AllDigits(data.substr(0, comma)))
            data.remove_prefix(comma + 1);
        const char* what = pending2d_ == 'Q'   ? "QR Code"
                           : pending2d_ == 'M' ? "MicroPDF417"
                                               : "two-dimensional code (no settings before it)";
        pending2d_ = 0;
        return "<ESC>" + std::string(code::kTwoDimensionalData) + " " + what + " data " +
               Text(data);
    }
    if (StartsWith(b, code::kPdf417)) {
        const std::string_view p = b.substr(code::kPdf417.size());
        return "<ESC>" + std::string(b.substr(0, code::kPdf417.size() + 13)) + " PDF417: module " +
               IntText(DigitsAt(p, 0, 2)) + " dots, row " + IntText(DigitsAt(p, 2, 2)) +
               " dots, security " + IntText(DigitsAt(p, 4, 1)) + ", data " +
               Text(p.size() > 13 ? p.substr(13) : std::string_view());
    }
    if (StartsWith(b, code::kDataMatrixData))
        return "<ESC>" + std::string(code::kDataMatrixData) + " Data Matrix data " +
               Text(b.substr(code::kDataMatrixData.size()));
    if (StartsWith(b, code::kDataMatrix))
        return raw + " Data Matrix settings";
    if (StartsWith(b, code::kDataBar)) {
        const std::string_view p = b.substr(code::kDataBar.size());
        const std::int64_t type = DigitsAt(p, 0, 2);
        const char* name = type >= 1 && type <= 6 ? kDataBarNames[type] : "unknown type";
        return "<ESC>" + std::string(b.substr(0, code::kDataBar.size() + 6)) + " GS1 DataBar " +
               name + ", module " + IntText(DigitsAt(p, 2, 2)) + " dots, data " +
               Text(p.size() > 6 ? p.substr(6) : std::string_view());
    }
    if (StartsWith(b, code::kVariableRatioSettings))
        return raw +
               " variable-ratio barcode settings (narrow space, wide space, narrow bar, wide bar)";
    if (StartsWith(b, code::kVariableRatioBarcode)) {
        const std::string_view p = b.substr(code::kVariableRatioBarcode.size());
        return "<ESC>" + std::string(b.substr(0, code::kVariableRatioBarcode.size() + 5)) +
               " variable-ratio barcode, height " + Dots(DigitsAt(p, 2, 3)) + ", data " +
               Text(p.size() > 5 ? p.substr(5) : std::string_view());
    }
    return std::nullopt;
}

std::optional<std::string> JobDump::DescribeTextOrArea(std::string_view b,
                                                       const std::string& raw) const {
    if (StartsWith(b, code::kOutlineFontText))
        return "<ESC>" + std::string(code::kOutlineFontText) + " outline-font text " +
               Text(b.substr(code::kOutlineFontText.size()));
    if (StartsWith(b, code::kOutlineFontSettings))
        return "<ESC>" + Readable(b, 40) + " outline-font settings (spacing, width, height)";
    if (StartsWith(b, code::kRasterFontText)) {
        // style letter, bold "," width "," height "," text
        std::size_t commas = 0, pos = code::kRasterFontText.size();
        while (pos < b.size() && commas < 3)
            commas += b[pos++] == ',' ? 1 : 0;
        return "<ESC>" + std::string(b.substr(0, pos)) + " raster-font text " + Text(b.substr(pos));
    }
    if (StartsWith(b, code::kLineOrBox))
        return raw + " line or box (thickness, length in dots)";
    if (StartsWith(b, code::kReverseArea))
        return raw + " reverse area (width, height in dots)";
    if (StartsWith(b, code::kCopyArea))
        return raw + " copy area";
    for (const std::string_view font : code::kResidentFonts) {
        if (StartsWith(b, font)) {
            return "<ESC>" + std::string(font) + " text in resident font " + std::string(font) +
                   ": " + Text(b.substr(font.size()));
        }
    }
    return std::nullopt;
}

std::optional<std::string> JobDump::DescribePrinterBarcode(std::string_view b) const {
    // A printer barcode: ratio letters, the type, module (2 digits), height (3 digits), data.
    std::size_t i = 0;
    if (StartsWith(b, code::kRatio2To5)) {
        i = code::kRatio2To5.size();
    } else if (StartsWith(b, code::kRatio1To3) || StartsWith(b, code::kRatio1To2)) {
        i = 1;
    }
    const SymbologyRow* type = i < b.size() ? BarcodeTypeOf(b[i]) : nullptr;
    const std::string_view p = i < b.size() ? b.substr(i + 1) : std::string_view();
    if (type != nullptr && DigitsAt(p, 0, 5) >= 0) {
        return "<ESC>" + std::string(b.substr(0, i + 6)) + " barcode " + std::string(type->name) +
               ", module " + IntText(DigitsAt(p, 0, 2)) + " dots, height " +
               Dots(DigitsAt(p, 2, 3)) + ", data " + Text(p.substr(5));
    }
    return std::nullopt;
}

std::string JobDump::DescribeSetting(std::string_view b, const std::string& raw) const {
    auto number = [](std::string_view text) { return WholeNumber(text).value_or(-1); };
    if (StartsWith(b, code::kHorizontal)) {
        const auto n = number(b.substr(code::kHorizontal.size()));
        return raw + " across " + Dots(n - 1);
    }
    if (StartsWith(b, code::kVertical)) {
        const auto n = number(b.substr(code::kVertical.size()));
        return raw + " down " + Dots(n - 1);
    }
    if (StartsWith(b, code::kDirection)) {
        const auto d = number(b.substr(code::kDirection.size()));
        return raw + " direction: " + (d >= 0 && d <= 3 ? kDirections[d] : "unknown");
    }
    if (StartsWith(b, code::kQuantity))
        return raw + " quantity " + Readable(b.substr(code::kQuantity.size()), 20);
    for (const std::string_view setting :
         {code::kPrintType, code::kPrinterCustom, code::kPitchOffsetAlt, code::kTearOffset}) {
        if (StartsWith(b, setting))
            return raw + " printer setting";
    }
    if (StartsWith(b, code::kMagnification))
        return raw + " character magnification (across, down)";
    if (StartsWith(b, code::kPitch))
        return raw + " character pitch";
    return raw + " printer setting";
}

}  // namespace quern
