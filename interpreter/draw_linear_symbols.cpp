// Linear symbols: the printer barcode (with its ratio letters), the variable-ratio barcode
// and the DataBar code.
#include <zint.h>

#include <algorithm>
#include <cmath>

#include "commands/codes.h"
#include "commands/symbologies.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"
#include "interpreter/symbols.h"
#include "platform/message.h"

namespace quern {

namespace {

using param::AllDigits;
using param::Clamp;
using param::DigitsAt;
using param::Readable;

// How libzint draws the symbologies of the barcode commands. zintWide is the width in
// modules of libzint's wide element for two-width symbologies; charElements the elements of
// one character where an inter-character gap follows each (0: none).
struct LinearDrawing {
    Symbology symbology;
    int zintSymbology;  // 0: drawn from our own Code 128 elements
    int zintWide;
    int charElements;
};
// EAN-13 and EAN-8 share BARCODE_EANX, so the digit count checked in DrawLinear tells them apart,
// not this table. A zintWide of 0 marks a symbology whose elements are whole numbers of modules.
constexpr LinearDrawing kLinearDrawings[] = {
    {Symbology::kCodabar, BARCODE_CODABAR, 2, 7},
    {Symbology::kCode39, BARCODE_CODE39, 2, 9},
    {Symbology::kInterleaved2Of5, BARCODE_C25INTER, 3, 0},
    {Symbology::kEan13, BARCODE_EANX, 0, 0},
    {Symbology::kEan8, BARCODE_EANX, 0, 0},
    {Symbology::kIndustrial2Of5, BARCODE_C25IND, 3, 0},
    {Symbology::kMatrix2Of5, BARCODE_C25STANDARD, 3, 0},
    {Symbology::kMsi, BARCODE_MSI_PLESSEY, 2, 0},
    {Symbology::kCode93, BARCODE_CODE93, 0, 0},
    {Symbology::kUpcE, BARCODE_UPCE, 0, 0},
    {Symbology::kCode128, 0, 0, 0},
};

// Null when the table has no row. DrawLinear dereferences the result for the row BarcodeTypeOf
// gave it, relying on the static_assert below; it is constexpr so that the assert can call it.
constexpr const LinearDrawing* DrawingOf(Symbology symbology) {
    for (const auto& d : kLinearDrawings) {
        if (d.symbology == symbology)
            return &d;
    }
    return nullptr;
}

// Rows without a type character are passed over, as no barcode command can name them. The width
// test matters because DrawLinear divides by zintWide for two-width symbologies, so a zero there
// must stop the build.
constexpr bool EveryTypeIsDrawn() {
    for (const SymbologyRow& row : kSymbologies) {
        if (row.typeCharacter != 0 && (DrawingOf(row.symbology) == nullptr ||
                                       (DrawingOf(row.symbology)->zintWide != 0) != row.twoWidths))
            return false;
    }
    return true;
}
static_assert(EveryTypeIsDrawn(), "a barcode type has no drawing, or its widths disagree");

// substr shortens to what the text has, so a text shorter than the prefix compares unequal instead
// of being read past its end.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// GS1 DataBar types of the DataBar command.
struct DataBarType {
    int code;
    const char* name;
    int symbology;
    Symbology kind;
};
// Types 1 and 2 have the same libzint symbology and kind; DataBarCode tells them apart by the code
// and gives type 2 its lower height.
constexpr DataBarType kDataBarTypes[] = {
    {1, "GS1 DataBar", BARCODE_DBAR_OMN, Symbology::kDataBar},
    {2, "GS1 DataBar Truncated", BARCODE_DBAR_OMN, Symbology::kDataBar},
    {3, "GS1 DataBar Stacked", BARCODE_DBAR_STK, Symbology::kDataBarStacked},
    {4, "GS1 DataBar Stacked Omnidirectional", BARCODE_DBAR_OMNSTK, Symbology::kDataBarStacked},
    {5, "GS1 DataBar Limited", BARCODE_DBAR_LTD, Symbology::kDataBarLimited},
    {6, "GS1 DataBar Expanded", BARCODE_DBAR_EXP, Symbology::kDataBarExpanded},
};

// Element widths in dots of a linear barcode.
struct LinearWidths {
    // One-width symbologies are scaled by module alone; two-width ones take the four bar and space
    // widths, and the gap where characters are separated.
    int narrowBar, wideBar, narrowSpace, wideSpace, gap, module;
    double ratio;  // the wide:narrow ratio asked for; 0: widths in dots
};

// Turns the data into alternating bar and space runs, from our Code 128 elements or from libzint,
// then scales each run to dots, fills the bars and records the symbol. An unknown type or refused
// data ends in a placeholder, so the label still shows where the barcode would be.
void DrawLinear(PreviewState& p, char type, std::string_view data, const LinearWidths& w,
                int height) {
    p.EnsureCanvas();
    const SymbologyRow* linear = BarcodeTypeOf(type);
    const std::string what =
        (linear != nullptr ? std::string(linear->name) : Message("legend-barcode").Text()) + " " +
        p.Shown(data);
    if (linear == nullptr) {
        DrawnObject unknown;
        unknown.problem =
            Message("symbol-no-type", {{"type", Readable(std::string_view(&type, 1), 1)}}).Text();
        // The width is estimated at 11 modules a character: 10 characters at module 3 take 330
        // dots. Counting at most 200 characters keeps the product well within int for long data.
        p.Placeholder(
            static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 11 * w.module, height, data,
            Message("Q624",
                    {{"type", Readable(std::string_view(&type, 1), 1)}, {"data", p.Shown(data)}}),
            std::move(unknown), "barcode");
        return;
    }
    const Symbology kind = linear->symbology;
    const LinearDrawing& drawing = *DrawingOf(kind);
    std::vector<int> runs;
    bool firstDark = true;
    std::string error;
    std::string text;
    bool gs1 = false;
    if (kind == Symbology::kCode128) {
        const std::vector<int> codewords = Code128Codewords(data, text, error);
        // The first codeword is the start character, so FNC1 directly after it is what marks GS1
        // data.
        gs1 = codewords.size() > 1 && codewords[1] == kCode128Fnc1;
        runs = Code128Elements(codewords);
        // The placeholder below is chosen by empty runs, not by the error, so elements made from
        // refused data must go.
        if (!error.empty())
            runs.clear();
    } else {
        std::string prepared(data);
        if (kind == Symbology::kCode39) {
            // The printer's data carries the start and stop characters; libzint adds its own.
            if (!prepared.empty() && prepared.front() == '*')
                prepared.erase(0, 1);
            // Tested again after the erase, since a lone "*" has left the string empty by now.
            // "*AB*" goes to libzint as "AB".
            if (!prepared.empty() && prepared.back() == '*')
                prepared.pop_back();
        }
        const bool digitsOnly = AllDigits(prepared);
        const std::size_t n = prepared.size();
        // The accepted lengths are those without and with the check digit; UPC-E may also leave
        // out its number system digit. AllDigits is false for empty data, so that is refused here
        // too. Ten digits for EAN-13 stop here, where BARCODE_EANX would choose a symbol by their
        // length.
        if ((kind == Symbology::kEan13 && !(digitsOnly && (n == 12 || n == 13))) ||
            (kind == Symbology::kEan8 && !(digitsOnly && (n == 7 || n == 8))) ||
            (kind == Symbology::kUpcE && !(digitsOnly && n >= 6 && n <= 8))) {
            error = Message("Q621").Text();
        } else {
            ZintRequest request;
            request.symbology = drawing.zintSymbology;
            // Data with its check digit is checked, not taken for a longer symbol.
            if ((kind == Symbology::kEan13 && n == 13) || (kind == Symbology::kEan8 && n == 8))
                request.symbology = BARCODE_EANX_CHK;
            if (kind == Symbology::kUpcE && n == 8)
                request.symbology = BARCODE_UPCE_CHK;
            // A linear symbol repeats one pattern, so row 0 is enough. Runs also sets firstDark,
            // which tells the loop below whether the first run is a bar.
            const ModuleGrid grid = EncodeSymbol(request, prepared, error);
            if (error.empty())
                runs = grid.Runs(0, firstDark);
        }
    }
    DrawnObject symbol;
    symbol.symbology = kind;
    symbol.data.assign(data);
    symbol.encoded = kind == Symbology::kCode128 ? text : symbol.data;
    symbol.gs1 = gs1;
    symbol.moduleDots = w.narrowBar;
    symbol.quietBefore = linear->quietBefore;
    symbol.quietAfter = linear->quietAfter;
    // Reached for an encoding error and for a symbol without elements alike; the reason recorded
    // is whatever error holds.
    if (runs.empty()) {
        symbol.problem = error;
        p.Placeholder(
            static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 11 * w.module, height, data,
            Message("Q620", {{"symbol", linear->name}, {"reason", error}, {"data", p.Shown(data)}}),
            std::move(symbol), std::string(linear->name));
        return;
    }
    std::int64_t u = 0;
    std::vector<DotRect> bars;
    bool dark = firstDark;
    // Elements are counted from the first bar, so that inter-character gaps can be told.
    int element = firstDark ? 0 : -1;
    for (const int k : runs) {
        std::int64_t dots;
        std::uint8_t counted = 0;  // as the symbology counts the element
        if (!linear->twoWidths) {
            dots = static_cast<std::int64_t>(k) * w.module;
            // Capped because the list holds bytes; the dots drawn use the full count.
            counted = static_cast<std::uint8_t>(std::min(k, 255));
        } else if (!dark && drawing.charElements > 0 && element >= 0 &&
                   (element + 1) % (drawing.charElements + 1) == 0) {
            // With 9 elements a character the period is 10, so elements 9, 19 and 29 are gaps;
            // with 7 they are 7, 15 and 23. The gap has its own width in the command, whatever
            // libzint drew, and keeps the count 0.
            dots = w.gap;
        } else if (k == 1) {
            dots = dark ? w.narrowBar : w.narrowSpace;
            counted = 1;
        } else {
            const int wideDots = dark ? w.wideBar : w.wideSpace;
            // Scales k by wideDots / zintWide, rounding halves up. A run equal to zintWide comes
            // out at exactly wideDots; a run of 4 where wide is 3 modules and 5 dots gives (40 +
            // 3) / 6 = 7 dots.
            dots = (static_cast<std::int64_t>(k) * wideDots * 2 + drawing.zintWide) /
                   (2 * drawing.zintWide);
            counted = k == drawing.zintWide ? 2 : 3;
        }
        if (dark)
            bars.push_back({u, 0, u + dots, height});
        if (element >= 0)
            symbol.elements.push_back(counted);
        u += dots;
        dark = !dark;
        ++element;
    }
    p.FillBarsLocal(bars);
    // The list starts with a bar and alternates, so an even count means that a space came last.
    if (symbol.elements.size() % 2 == 0 && !symbol.elements.empty())
        symbol.elements.pop_back();  // the symbol ends with its last bar
    symbol.narrowBarDots = w.narrowBar;
    symbol.wideBarDots = w.wideBar;
    symbol.narrowSpaceDots = w.narrowSpace;
    symbol.wideSpaceDots = w.wideSpace;
    symbol.gapDots = w.gap;
    symbol.ratioAsked = w.ratio;
    p.RecordSymbol(std::move(symbol), std::string(linear->name), {0, 0, u, height});
    p.CheckInside({0, 0, u, height}, what);
}

}  // namespace

namespace draw {

// Reads command.body rather than the parameters, because the ratio letters or the type are
// themselves part of the command code. Returning false passes the command to the next matching
// handler, and to the unknown-command note if none takes it.
bool PrinterBarcode(PreviewState& p, const RawCommand& command, std::string_view) {
    // Optional ratio letters, the type, module width (2 digits), bar height (3 digits), the
    // data.
    const std::string_view b = command.body;
    std::size_t i = 0;
    // The narrow to wide ratio, 1:2 unless other letters are found.
    int numerator = 1, denominator = 2;
    bool ratio = true;
    if (StartsWith(b, code::kRatio2To5)) {
        i = code::kRatio2To5.size();
        numerator = 2;
        denominator = 5;
    } else if (StartsWith(b, code::kRatio1To3)) {
        i = code::kRatio1To3.size();
        denominator = 3;
    } else if (StartsWith(b, code::kRatio1To2)) {
        i = code::kRatio1To2.size();
    } else {
        ratio = false;
    }
    if (i >= b.size())
        return false;
    const char type = b[i];
    // Without ratio letters an unlisted type may be another command, so it is declined. After
    // ratio letters it is surely a barcode, and DrawLinear draws a placeholder for the type.
    if (!ratio && BarcodeTypeOf(type) == nullptr)
        return false;
    const std::string_view params = b.substr(i + 1);
    // Five digits here mean that neither field below can read as -1 and that substr(5) stays
    // within the text.
    if (DigitsAt(params, 0, 5) < 0)
        return false;
    const int module = Clamp(DigitsAt(params, 0, 2), 1, 99);
    const int height = static_cast<int>(DigitsAt(params, 2, 3));
    std::string_view data = params.substr(5);
    if (type == TypeCharacterOf(Symbology::kCode93)) {
        // Code 93 carries the data's length first.
        const std::int64_t length = DigitsAt(data, 0, 2);
        // "05HELLO99" yields "HELLO": what follows the stated length is dropped, and a length
        // beyond the end takes what is there. Without two length digits the data is empty.
        data = length < 0 ? std::string_view() : data.substr(2, static_cast<std::size_t>(length));
    }
    // module * denominator / numerator with halves rounded up: module 3 at 2:5 gives (30 + 2) / 4
    // = 8 dots for 7.5, and at 1:3 exactly 9.
    const int wide = (module * denominator * 2 + numerator) / (2 * numerator);
    const LinearWidths widths{
        module, wide, module, wide, module, module, static_cast<double>(denominator) / numerator};
    DrawLinear(p, type, data, widths, height);
    return true;
}

// Keeps the widths in the state for later VariableRatioBarcode commands. Everything is checked
// before the first assignment, so a declined command leaves the earlier widths whole. After the
// type, "02050204" sets spaces of 2 and 5 dots and bars of 2 and 4.
bool VariableRatioSettings(PreviewState& p, const RawCommand&, std::string_view params) {
    // type, narrow space, wide space, narrow bar, wide bar (two digits each)
    if (params.size() < 9 || !AllDigits(params.substr(1, 8)))
        return false;
    p.narrowSpace = Clamp(DigitsAt(params, 1, 2), 1, 99);
    p.wideSpace = Clamp(DigitsAt(params, 3, 2), 1, 99);
    p.narrowBar = Clamp(DigitsAt(params, 5, 2), 1, 99);
    p.wideBar = Clamp(DigitsAt(params, 7, 2), 1, 99);
    p.varType = params[0];
    return true;
}

// Takes its type and widths from the state, as the last VariableRatioSettings left them. Malformed
// digits are reported here and the result is still true, so that no other handler tries the
// command.
bool VariableRatioBarcode(PreviewState& p, const RawCommand& command, std::string_view params) {
    // inter-character gap (2 digits), bar height (3 digits), data
    const std::int64_t gap = DigitsAt(params, 0, 2), height = DigitsAt(params, 2, 3);
    if (gap < 0 || height < 0) {
        p.Unknown(command.body);
        return true;
    }
    // The gap may be 0, unlike the bars and spaces. One-width symbologies use the narrow bar as
    // their module.
    const LinearWidths widths{p.narrowBar, p.wideBar, p.narrowSpace, p.wideSpace, Clamp(gap, 0, 99),
                              p.narrowBar, 0};
    DrawLinear(p, p.varType, params.substr(5), widths, static_cast<int>(height));
    return true;
}

// Has libzint encode the data, works out each row's height in dots, then records and draws the
// rows. Every path returns true, since a bad type or bad data is shown as a placeholder.
bool DataBarCode(PreviewState& p, const RawCommand&, std::string_view params) {
    p.EnsureCanvas();
    // type (2 digits), narrow element width (2 digits), segment width (2 digits), data
    const std::int64_t typeCode = DigitsAt(params, 0, 2), module = DigitsAt(params, 2, 2);
    // substr throws when it starts past the end, so parameters shorter than the three fields give
    // empty data.
    std::string_view data = params.size() >= 6 ? params.substr(6) : std::string_view();
    const DataBarType* type = nullptr;
    for (const auto& t : kDataBarTypes) {
        if (t.code == typeCode)
            type = &t;
    }
    // A module that could not be read is -1 and becomes 1 here, which gives the placeholder a
    // size.
    const int m = Clamp(module, 1, 99);
    if (type == nullptr || module < 0) {
        DrawnObject unknown;
        unknown.problem =
            Message("symbol-no-databar-type", {{"type", Readable(params.substr(0, 2), 2)}}).Text();
        p.Placeholder(
            static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 8 * m, 33 * m, data,
            Message("Q625", {{"command", code::kDataBar},
                             {"params", std::string(code::kDataBar) + Readable(params, 6)}}),
            std::move(unknown), "GS1 DataBar");
        return true;
    }
    ZintRequest request;
    request.symbology = type->symbology;
    request.standardHeight = true;
    std::string prepared(data);
    if (type->symbology == BARCODE_DBAR_EXP) {
        // Parentheses around the application identifiers need their own libzint flag; GS1_MODE
        // alone expects square brackets.
        if (!prepared.empty() && prepared[0] == '(') {
            request.inputMode = GS1_MODE | GS1PARENS_MODE;
        } else {
            request.inputMode = GS1_MODE;
        }
    } else {
        // These types hold a bare item number, and libzint supplies the 01 identifier itself, so
        // it is taken off in either notation.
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
    DrawnObject symbol;
    symbol.symbology = type->kind;
    symbol.data.assign(data);
    symbol.encoded = prepared;
    symbol.moduleDots = m;
    symbol.quietBefore = RowOf(type->kind)->quietBefore;
    symbol.quietAfter = RowOf(type->kind)->quietAfter;
    if (!error.empty()) {
        symbol.problem = error;
        p.Placeholder(
            static_cast<int>(std::min<std::size_t>(data.size(), 200)) * 8 * m, 33 * m, data,
            Message("Q620", {{"symbol", type->name}, {"reason", error}, {"data", p.Shown(data)}}),
            std::move(symbol), type->name);
        return true;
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
    // At height 50 with one row fixed at 10, two open rows get 20 each; at m = 3 the rows are 30,
    // 60 and 60 dots. The minimum of 1 keeps the share positive when the fixed rows use up the
    // height.
    const float rest = shared > 0 ? std::max(grid.height - fixed, 1.0f) / shared : 0;
    std::vector<int> heights;
    for (const float h : grid.rowHeights)
        heights.push_back(static_cast<int>(std::lround((h > 0 ? h : rest) * m)));
    // Summed from the rounded rows, so the recorded box matches the heights given to DrawRows.
    std::int64_t total = 0;
    for (const int h : heights)
        total += h;
    // A stacked symbol has no single sequence of elements, so its list stays empty. A leading
    // space is skipped to begin at the first bar.
    if (grid.rows == 1) {
        bool firstDark = true;
        const std::vector<int> runs = grid.Runs(0, firstDark);
        for (std::size_t i = firstDark ? 0 : 1; i < runs.size(); ++i)
            symbol.elements.push_back(static_cast<std::uint8_t>(std::min(runs[i], 255)));
        if (symbol.elements.size() % 2 == 0 && !symbol.elements.empty())
            symbol.elements.pop_back();
        symbol.narrowBarDots = symbol.narrowSpaceDots = m;
    }
    p.RecordSymbol(std::move(symbol), type->name,
                   {0, 0, static_cast<std::int64_t>(grid.columns) * m, total});
    p.DrawRows(grid, m, heights, std::string(type->name) + " " + p.Shown(data));
    return true;
}

}  // namespace draw

}  // namespace quern
