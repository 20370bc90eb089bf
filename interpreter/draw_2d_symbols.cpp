// Two-dimensional symbols: QR Code and MicroPDF417 (settings, then their counted data),
// PDF417 and Data Matrix (settings, then their data).
#include <zint.h>

#include <algorithm>

#include "commands/codes.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"
#include "interpreter/symbols.h"

namespace quern {

namespace {

using param::Clamp;
using param::DigitsAt;
using param::IsDigit;
using param::WholeNumber;

// Data Matrix ECC 200 sizes (rows x columns) in libzint's size-option order.
struct MatrixSize {
    // Rows stand first here, while the Data Matrix settings give the cells across first, so a
    // lookup has to compare by name and not by position.
    int rows, columns;
};
// The position in this table plus one is the size option handed to libzint, so the order must not
// change: 10 x 10 at index 0 is option 1, and 8 x 18 at index 24 is option 25.
constexpr MatrixSize kMatrixSizes[] = {
    {10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
    {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
    {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
    {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48},
};

// The comma-separated fields of a symbol's settings.
// The note of a symbol that cannot be drawn, and why.
Message Cannot(const PreviewState& p, const char* symbol, const std::string& error,
               std::string_view data) {
    return Message("Q620", {{"symbol", symbol}, {"reason", error}, {"data", p.Shown(data)}});
}

// The result holds at least one field, even for empty settings, so callers may read fields[0]
// unchecked. "L,04,0" gives "L", "04" and "0"; a comma at the end gives an empty last field.
std::vector<std::string> Fields(const std::string& settings) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = settings.find(',', start);
        fields.push_back(settings.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// Field i as a number from 0 to 99, or the fallback when there is none.
int FieldNumber(const std::vector<std::string>& fields, std::size_t i, int fallback) {
    // Settings may stop early, so a missing field is as good as one that is no number. A number is
    // forced into range instead: "150" becomes 99. Zero passes, which is why callers that need a
    // size raise it to 1.
    if (i >= fields.size())
        return fallback;
    const auto v = WholeNumber(Trim(fields[i]));
    return v ? Clamp(*v, 0, 99) : fallback;
}

// A two-dimensional symbol's record before it is placed, with its symbology's quiet zones.
DrawnObject TwoDimensionalSymbol(Symbology symbology, std::string_view data, int moduleDots) {
    // The row is used unchecked, so a symbology passed here must have one in the symbology table.
    const SymbologyRow& row = *RowOf(symbology);
    DrawnObject symbol;
    symbol.symbology = symbology;
    symbol.data.assign(data);
    symbol.encoded = symbol.data;
    symbol.moduleDots = moduleDots;
    symbol.quietBefore = row.quietBefore;
    symbol.quietAfter = row.quietAfter;
    symbol.quietAcross = row.quietAcross;
    return symbol;
}

// Keeps the symbol's modules as drawn (mirrored when the symbol is), for its verification.
void KeepGrid(DrawnObject& symbol, const ModuleGrid& grid, int moduleAlong, int cell,
              bool mirror = false) {
    // The grid is stored row by row, one entry per module, at row * columns + x. QR Code passes
    // its module size for both measures, the PDF417 kinds pass row height and module width, and
    // Data Matrix passes pitch and cell width.
    symbol.gridColumns = grid.columns;
    symbol.gridRows = grid.rows;
    symbol.grid.resize(static_cast<std::size_t>(grid.rows) * grid.columns);
    // Mirroring swaps columns only: with 10 columns, x = 0 reads column 9.
    for (int row = 0; row < grid.rows; ++row) {
        for (int x = 0; x < grid.columns; ++x)
            symbol.grid[static_cast<std::size_t>(row) * grid.columns + x] =
                grid.Dark(row, mirror ? grid.columns - 1 - x : x) ? 1 : 0;
    }
    symbol.moduleAlongDots = moduleAlong;
    symbol.cellDots = cell;
}

// Encodes at the size asked for and, if that fails, once more at a size libzint picks. The request
// is a copy, so the caller's stays as it was. Callers must test `error`, which tells of the last
// attempt alone. With no size asked for there is no second attempt, since it would only repeat the
// first.
ModuleGrid EncodeFitting(PreviewState& p, ZintRequest request, std::string_view data,
                         std::string& error, const std::string& name) {
    ModuleGrid grid = EncodeSymbol(request, data, error);
    if (!error.empty() && (request.option2 != 0 || request.option3 != 0)) {
        // The data decides the size when it does not fit the one asked for.
        p.Note(Message("Q619", {{"symbol", name}}));
        // Zero leaves the size to libzint. option1 is kept, so a PDF417 security level also holds
        // for the second attempt.
        request.option2 = request.option3 = 0;
        error.clear();
        grid = EncodeSymbol(request, data, error);
    }
    return grid;
}

// Draws from the settings text the last settings command left in the state. No size can be asked
// for, so it encodes directly instead of going through EncodeFitting.
void QrCode(PreviewState& p, std::string_view data) {
    // error level "," module size "," data type "," connect mode
    const std::vector<std::string> fields = Fields(p.pendingSymbolParams);
    const std::string level(Trim(fields[0]));
    ZintRequest request;
    request.symbology = BARCODE_QRCODE;
    // libzint numbers the levels L, M, Q, H from 1 to 4. A missing or unknown level becomes 2,
    // that is M, and the same default gives 0.15 for the correctable share below.
    request.option1 = level == "L" ? 1 : level == "Q" ? 3 : level == "H" ? 4 : 2;
    // A missing module size counts as 2 dots, and a size of 0 is raised to 1 so that the symbol
    // keeps an extent.
    const int module = std::max(FieldNumber(fields, 1, 2), 1);
    std::string error;
    const ModuleGrid grid = EncodeSymbol(request, data, error);
    DrawnObject symbol = TwoDimensionalSymbol(Symbology::kQrCode, data, module);
    if (!error.empty()) {
        symbol.problem = error;
        // With no grid there is no real size, so the placeholder takes 25 modules a side: 50 dots
        // at module size 2.
        p.Placeholder(25 * module, 25 * module, data, Cannot(p, "QR Code", error, data),
                      std::move(symbol), "QR Code");
        return;
    }
    // The grid and the correctable share must be set before RecordSymbol, because the record is
    // moved into it.
    KeepGrid(symbol, grid, module, module);
    // The share of codewords each error correction level restores.
    symbol.correctable = level == "L" ? 0.07 : level == "Q" ? 0.25 : level == "H" ? 0.30 : 0.15;
    // The extent is in local dots: 21 modules of 3 dots each make 63. The cast comes first so that
    // the product is worked out in 64 bits.
    p.RecordSymbol(std::move(symbol), "QR Code",
                   {0, 0, static_cast<std::int64_t>(grid.columns) * module,
                    static_cast<std::int64_t>(grid.rows) * module});
    // DrawRows takes a height for each row; giving the module size for all of them makes the
    // modules square.
    p.DrawRows(grid, module, std::vector<int>(static_cast<std::size_t>(grid.rows), module),
               "QR Code " + p.Shown(data));
}

// Works like QrCode, but the row height is set apart from the module width, and a column count may
// be asked for, which EncodeFitting drops if the data does not fit it.
void MicroPdf417(PreviewState& p, std::string_view data) {
    // module width "," row height "," columns "," symbol size
    const std::vector<std::string> fields = Fields(p.pendingSymbolParams);
    const int module = std::max(FieldNumber(fields, 0, 2), 1);
    const int rowHeight = std::max(FieldNumber(fields, 1, 4), 1);
    const int columns = FieldNumber(fields, 2, 0);
    ZintRequest request;
    request.symbology = BARCODE_MICROPDF417;
    // MicroPDF417 has 1 to 4 data columns; with any other number, or none, libzint chooses.
    request.option2 = columns >= 1 && columns <= 4 ? columns : 0;
    std::string error;
    const ModuleGrid grid = EncodeFitting(p, request, data, error, "MicroPDF417");
    DrawnObject symbol = TwoDimensionalSymbol(Symbology::kMicroPdf417, data, module);
    if (!error.empty()) {
        symbol.problem = error;
        p.Placeholder(38 * module, 8 * rowHeight, data, Cannot(p, "MicroPDF417", error, data),
                      std::move(symbol), "MicroPDF417");
        return;
    }
    // The row height is the step from row to row, the module width the step within a row.
    KeepGrid(symbol, grid, rowHeight, module);
    p.RecordSymbol(std::move(symbol), "MicroPDF417",
                   {0, 0, static_cast<std::int64_t>(grid.columns) * module,
                    static_cast<std::int64_t>(grid.rows) * rowHeight});
    p.DrawRows(grid, module, std::vector<int>(static_cast<std::size_t>(grid.rows), rowHeight),
               "MicroPDF417 " + p.Shown(data));
}

}  // namespace

namespace draw {

// Only keeps the settings; the symbol is drawn when TwoDimensionalData brings its data. The text
// is copied because `params` is merely a view.
bool QrCodeSettings(PreviewState& p, const RawCommand&, std::string_view params) {
    p.pendingSymbol = PendingSymbol::kQrCode;
    p.pendingSymbolParams.assign(params);
    return true;
}

// Shares its slot with QrCodeSettings, so of several settings before the data the last one decides
// both the kind of symbol and its parameters.
bool MicroPdf417Settings(PreviewState& p, const RawCommand&, std::string_view params) {
    p.pendingSymbol = PendingSymbol::kMicroPdf417;
    p.pendingSymbolParams.assign(params);
    return true;
}

// Turns the settings kept earlier and the data of this command into a symbol. The count is only
// stripped here, not compared with the data's length.
bool TwoDimensionalData(PreviewState& p, const RawCommand&, std::string_view params) {
    p.EnsureCanvas();
    // nnnn "," then the data
    std::string_view data = params;
    std::size_t digits = 0;
    while (digits < data.size() && IsDigit(data[digits]))
        ++digits;
    // The digits are a count only if a comma follows them: "0005,HELLO" leaves "HELLO", while
    // "12345" stays whole as data.
    if (digits > 0 && digits < data.size() && data[digits] == ',')
        data.remove_prefix(digits + 1);
    const PendingSymbol symbol = p.pendingSymbol;
    // Cleared before drawing, so settings serve one data command. A second one without new
    // settings ends in the Q622 note.
    p.pendingSymbol = PendingSymbol::kNone;
    switch (symbol) {
        case PendingSymbol::kQrCode:
            QrCode(p, data);
            break;
        case PendingSymbol::kMicroPdf417:
            MicroPdf417(p, data);
            break;
        case PendingSymbol::kNone:
            p.Note(Message("Q622", {{"command", code::kTwoDimensionalData}}));
            break;
    }
    return true;
}

// Settings and data come in one command, so nothing is kept between commands. In
// "0208405300005HELLO" the module width is 2, the row height 8, the security level 4, with 5 code
// words per row, 30 rows, a count of 5 and the data from offset 13.
bool Pdf417(PreviewState& p, const RawCommand&, std::string_view params) {
    // module width, row height (2 digits each), security level (1), code words per row, rows
    // (2 digits each), data count (4 digits), data
    if (DigitsAt(params, 0, 13) < 0)
        return true;  // no data: the printer draws nothing
    p.EnsureCanvas();
    const int module = Clamp(DigitsAt(params, 0, 2), 1, 99);
    const int rowHeight = Clamp(DigitsAt(params, 2, 2), 1, 99);
    // The count at offset 9 is not used here: the data is whatever follows the 13 fixed digits.
    const std::string_view data = params.substr(13);
    ZintRequest request;
    request.symbology = BARCODE_PDF417;
    request.option1 = static_cast<int>(DigitsAt(params, 4, 1));
    const auto columns = DigitsAt(params, 5, 2), rows = DigitsAt(params, 7, 2);
    // PDF417 allows 1 to 30 data columns and 3 to 90 rows. A number outside its range becomes 0,
    // each on its own: 05 and 02 fix five columns and leave the rows to libzint.
    request.option2 = columns >= 1 && columns <= 30 ? static_cast<int>(columns) : 0;
    request.option3 = rows >= 3 && rows <= 90 ? static_cast<int>(rows) : 0;
    std::string error;
    const ModuleGrid grid = EncodeFitting(p, request, data, error, "PDF417");
    DrawnObject symbol = TwoDimensionalSymbol(Symbology::kPdf417, data, module);
    if (!error.empty()) {
        symbol.problem = error;
        // Module width 2 and row height 8 give a placeholder of 138 x 72 dots.
        p.Placeholder(69 * module, 9 * rowHeight, data, Cannot(p, "PDF417", error, data),
                      std::move(symbol), "PDF417");
        return true;
    }
    KeepGrid(symbol, grid, rowHeight, module);
    p.RecordSymbol(std::move(symbol), "PDF417",
                   {0, 0, static_cast<std::int64_t>(grid.columns) * module,
                    static_cast<std::int64_t>(grid.rows) * rowHeight});
    p.DrawRows(grid, module, std::vector<int>(static_cast<std::size_t>(grid.rows), rowHeight),
               "PDF417 " + p.Shown(data));
    return true;
}

// Kept apart from pendingSymbol, so QR Code or MicroPDF417 settings in between do not replace
// these.
bool DataMatrixSettings(PreviewState& p, const RawCommand&, std::string_view params) {
    p.pendingMatrix = true;
    p.matrixParams.assign(params);
    return true;
}

// Without settings before it the command is refused before the state is touched. With them, the
// flag is cleared at once, so each settings command serves one symbol.
bool DataMatrix(PreviewState& p, const RawCommand&, std::string_view data) {
    if (!p.pendingMatrix)
        return false;
    p.EnsureCanvas();
    p.pendingMatrix = false;
    // format, error correction level, cell width, cell pitch (2 digits each), cells across,
    // cell lines (3 digits each), mirror (1), guide cell thickness (2)
    const std::string_view settings = p.matrixParams;
    // DigitsAt gives a negative number when the digits are missing; the maximum turns that, and a
    // zero, into 1.
    const int cell = Clamp(std::max<std::int64_t>(DigitsAt(settings, 4, 2), 1), 1, 99);
    const int pitch = Clamp(std::max<std::int64_t>(DigitsAt(settings, 6, 2), 1), 1, 99);
    const std::int64_t across = DigitsAt(settings, 8, 3), lines = DigitsAt(settings, 11, 3);
    const bool mirror = settings.size() > 14 && settings[14] == '1';
    ZintRequest request;
    request.symbology = BARCODE_DATAMATRIX;
    // One number above zero is enough to ask for a fixed size, but both must match a table entry.
    if (across > 0 || lines > 0) {
        for (std::size_t i = 0; i < std::size(kMatrixSizes); ++i) {
            // 18 across and 8 lines match {8, 18} at index 24 and give option 25.
            if (kMatrixSizes[i].columns == across && kMatrixSizes[i].rows == lines)
                request.option2 = static_cast<int>(i) + 1;
        }
        // The option stays 0 here, so the symbol is still drawn, at a size libzint picks.
        if (request.option2 == 0)
            p.Note(Message("Q623", {{"across", across}, {"lines", lines}}));
    }
    std::string error;
    const ModuleGrid grid = EncodeFitting(p, request, data, error, "Data Matrix");
    DrawnObject symbol = TwoDimensionalSymbol(Symbology::kDataMatrix, data, pitch);
    if (!error.empty()) {
        symbol.problem = error;
        // Ten cells a side, as in the smallest square size of the table.
        p.Placeholder(10 * pitch, 10 * pitch, data, Cannot(p, "Data Matrix", error, data),
                      std::move(symbol), "Data Matrix");
        return true;
    }
    // Cells are filled one by one because their width may differ from their pitch. With cell 3 and
    // pitch 4, column 2 covers dots 8 to 11, end excluded, and one dot of paper follows.
    for (int row = 0; row < grid.rows; ++row) {
        for (int x = 0; x < grid.columns; ++x) {
            if (!grid.Dark(row, mirror ? grid.columns - 1 - x : x))
                continue;
            const std::int64_t u = static_cast<std::int64_t>(x) * pitch,
                               v = static_cast<std::int64_t>(row) * pitch;
            p.FillLocal(u, v, u + cell, v + cell);
        }
    }
    // The last cell adds its own width and not a whole pitch: 10 columns at pitch 4 with cell 3
    // reach 9 * 4 + 3 = 39 dots.
    const DotRect extent{0, 0, static_cast<std::int64_t>(grid.columns - 1) * pitch + cell,
                         static_cast<std::int64_t>(grid.rows - 1) * pitch + cell};
    // The mirror flag must be the one used for the fill above, or the kept grid would differ from
    // the ink.
    KeepGrid(symbol, grid, pitch, cell, mirror);
    p.RecordSymbol(std::move(symbol), "Data Matrix", extent);
    p.CheckInside(extent, "Data Matrix " + p.Shown(data));
    return true;
}

}  // namespace draw

}  // namespace quern
