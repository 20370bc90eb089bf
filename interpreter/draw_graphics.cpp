// Graphics: rows of one-bit dots, eight to a byte, placed at the current position.
#include <algorithm>
#include <vector>

#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"

namespace quern {

namespace {

// Graphics up to kMaxGraphicKept bytes are kept with their ink, as many as fit kMaxKeptBytes
// (their bytes and runs); larger ones are drawn as they are read.
constexpr std::size_t kMaxGraphicKept = std::size_t{1} << 16;
constexpr std::size_t kMaxKeptBytes = std::size_t{1} << 20;

std::size_t KeptBytes(const PreviewState::GraphicInk& ink) {
    return ink.data.size() + ink.runs.size() * sizeof(InkRun);
}

// Calls run(y, x0, x1) for each run of ink of the graphic's rows (ACROSS bytes a row, ROWS
// rows of DATA, which may end early), row by row from the left; gives the extent of the ink.
template <typename Run>
DotRect ScanRuns(std::int64_t across, std::int64_t rows, std::string_view data, Run run) {
    DotRect extent{across * 8, rows, 0, 0};
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t rowStart = y * across;
        if (rowStart >= static_cast<std::int64_t>(data.size()))
            break;
        const std::int64_t bytes =
            std::min<std::int64_t>(across, static_cast<std::int64_t>(data.size()) - rowStart);
        const std::string_view row =
            data.substr(static_cast<std::size_t>(rowStart), static_cast<std::size_t>(bytes));
        const std::size_t first = row.find_first_not_of('\0');
        if (first == std::string_view::npos)
            continue;
        const std::size_t last = row.find_last_not_of('\0');
        const auto firstByte = static_cast<unsigned char>(row[first]);
        const auto lastByte = static_cast<unsigned char>(row[last]);
        extent.x0 = std::min<std::int64_t>(
            extent.x0, static_cast<std::int64_t>(first) * 8 + __builtin_clz(firstByte) - 24);
        extent.x1 = std::max<std::int64_t>(
            extent.x1, static_cast<std::int64_t>(last) * 8 + 8 - __builtin_ctz(lastByte));
        extent.y0 = std::min(extent.y0, y);
        extent.y1 = y + 1;
        // A byte at a time where it is all paper or all ink.
        std::int64_t start = -1;
        for (std::int64_t i = static_cast<std::int64_t>(first); i < bytes; ++i) {
            const auto byte = static_cast<unsigned char>(row[static_cast<std::size_t>(i)]);
            if ((byte == 0x00 && start < 0) || (byte == 0xFF && start >= 0))
                continue;
            for (int bit = 0; bit < 8; ++bit) {
                const bool on = (byte & (0x80 >> bit)) != 0;
                if (on && start < 0) {
                    start = i * 8 + bit;
                } else if (!on && start >= 0) {
                    run(y, start, i * 8 + bit);
                    start = -1;
                }
            }
        }
        if (start >= 0)
            run(y, start, bytes * 8);
    }
    return extent;
}

// The graphic's ink, from those kept when the same bytes came before; null for a graphic too
// large to keep.
const PreviewState::GraphicInk* InkOf(PreviewState& p, std::int64_t across, std::int64_t rows,
                                      std::string_view data) {
    const auto used = static_cast<std::size_t>(
        std::min<std::int64_t>(across * rows, static_cast<std::int64_t>(data.size())));
    data = data.substr(0, used);
    if (data.size() > kMaxGraphicKept)
        return nullptr;
    auto& kept = p.graphicInk;
    for (auto at = kept.begin(); at != kept.end(); ++at) {
        if (at->across == across && at->data == data) {
            std::rotate(at, at + 1, kept.end());
            return &kept.back();
        }
    }
    PreviewState::GraphicInk ink;
    ink.across = across;
    ink.data = std::string(data);
    ink.extent =
        ScanRuns(across, rows, data, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
            ink.runs.push_back({static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
        });
    ink.charge = ChargeOf(ink.runs);
    // The oldest go until it fits; one too large for all stands alone until the next.
    std::size_t bytes = KeptBytes(ink);
    for (const auto& k : kept)
        bytes += KeptBytes(k);
    while (bytes > kMaxKeptBytes && !kept.empty()) {
        bytes -= KeptBytes(kept.front());
        kept.erase(kept.begin());
    }
    kept.push_back(std::move(ink));
    return &kept.back();
}

}  // namespace

namespace draw {

bool Graphic(PreviewState& p, const RawCommand& command, std::string_view params) {
    p.EnsureCanvas();
    // Bytes per row (3 digits), bands of eight rows (3 digits), the rows top first.
    const std::int64_t across = param::DigitsAt(params, 0, 3),
                       bands = param::DigitsAt(params, 3, 3);
    if (across < 0 || bands < 0) {
        p.Unknown(command.body);
        return true;
    }
    const std::string_view data = params.substr(6);
    const std::int64_t rows = bands * 8;
    const std::int64_t want = across * rows;
    if (command.cut || static_cast<std::int64_t>(data.size()) < want) {
        p.Note(Message("Q626", {{"want", want}, {"have", data.size()}}));
    }
    DotRect inkExtent;
    if (const PreviewState::GraphicInk* ink = InkOf(p, across, rows, data)) {
        inkExtent = ink->extent;
        if (p.at.direction == 0 &&
            p.canvas.FillGraphic(ink->data, across, p.at.x, p.at.y, ink->charge)) {
            // Upright and wholly on the picture: its rows laid over the canvas's.
        } else if (p.at.direction == 0) {
            // Upright, the runs are rows of the canvas.
            int refused = 0;
            p.canvas.FillRuns(ink->runs, p.at.x, p.at.y, &refused);
            for (int i = 0; i < refused; ++i)
                p.NoteOverBudget();
        } else {
            for (const InkRun& r : ink->runs)
                p.FillLocal(r.x0, r.y, r.x1, r.y + 1);
        }
    } else {
        inkExtent =
            ScanRuns(across, rows, data, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
                p.FillLocal(x0, y, x1, y + 1);
            });
    }
    if (!inkExtent.Empty())
        p.Drawn(DrawnClass::kGraphic, "graphic", inkExtent);
    p.CheckInside({0, 0, across * 8, rows},
                  Message("legend-graphic", {{"width", across * 8}, {"height", rows}}).Text());
    return true;
}

}  // namespace draw

}  // namespace quern
