// Graphics: rows of one-bit dots, eight to a byte, placed at the current position.
#include <algorithm>

#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"

namespace quern {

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
    const DotRect whole{0, 0, p.canvas.Width(), p.canvas.Height()};
    // The extent of the ink, which may be much smaller than the image (a text in its box).
    DotRect inkExtent{across * 8, rows, 0, 0};
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t rowStart = y * across;
        if (rowStart >= static_cast<std::int64_t>(data.size()))
            break;
        const std::int64_t bytes =
            std::min<std::int64_t>(across, static_cast<std::int64_t>(data.size()) - rowStart);
        const std::string_view row =
            data.substr(static_cast<std::size_t>(rowStart), static_cast<std::size_t>(bytes));
        const std::size_t first = row.find_first_not_of('\0');
        if (first != std::string_view::npos) {
            const std::size_t last = row.find_last_not_of('\0');
            const auto firstByte = static_cast<unsigned char>(row[first]);
            const auto lastByte = static_cast<unsigned char>(row[last]);
            inkExtent.x0 = std::min<std::int64_t>(
                inkExtent.x0, static_cast<std::int64_t>(first) * 8 + __builtin_clz(firstByte) - 24);
            inkExtent.x1 = std::max<std::int64_t>(
                inkExtent.x1, static_cast<std::int64_t>(last) * 8 + 8 - __builtin_ctz(lastByte));
            inkExtent.y0 = std::min(inkExtent.y0, y);
            inkExtent.y1 = y + 1;
        }
        const DotRect band = p.at.ToCanvas({0, y, across * 8, y + 1});
        if (first == std::string_view::npos || band.x1 <= whole.x0 || band.x0 >= whole.x1 ||
            band.y1 <= whole.y0 || band.y0 >= whole.y1) {
            continue;
        }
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
                p.FillLocal(start, y, x, y + 1);
                start = -1;
            }
        }
    }
    if (!inkExtent.Empty())
        p.Drawn(DrawnClass::kGraphic, "graphic", inkExtent);
    p.CheckInside({0, 0, across * 8, rows},
                  Message("legend-graphic", {{"width", across * 8}, {"height", rows}}).Text());
    return true;
}

}  // namespace draw

}  // namespace quern
