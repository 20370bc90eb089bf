// Areas: lines and boxes, reverse (inverted) areas and copied areas.
#include <algorithm>

#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"

namespace quern {

namespace {

using param::DigitsAt;
using param::IsDigit;
using param::NumberAt;

}  // namespace

namespace draw {

// Reads the whole command before it draws, so a malformed one leaves no ink. It returns true even
// then, since Unknown has already reported it.
bool LineOrBox(PreviewState& p, const RawCommand& command, std::string_view params) {
    // tt "V" llll | tt "H" llll | vv hh "V" llll "H" mmmm
    std::size_t pos = 0;
    while (pos < params.size() && IsDigit(params[pos]))
        ++pos;
    const std::string_view thickness = params.substr(0, pos);
    if (thickness.empty() || pos >= params.size() || (params[pos] != 'V' && params[pos] != 'H')) {
        p.Unknown(command.body);
        return true;
    }
    const char first = params[pos++];
    const auto length = NumberAt(params, pos);
    std::optional<std::int64_t> width;
    // A second length is taken only as "H" after "V". In "05H0100V0200" the reading stops at the
    // second letter, and the check for unread text below reports the command.
    if (first == 'V' && pos < params.size() && params[pos] == 'H') {
        ++pos;
        width = NumberAt(params, pos);
    }
    if (!length || pos != params.size() || *length < 0 || (width && *width < 0)) {
        p.Unknown(command.body);
        return true;
    }
    p.EnsureCanvas();
    // The cap bounds the coordinates worked out from the length, however many digits it had.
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
        // Top, bottom, left and right side, in that order. The "V" length l runs down and the "H"
        // length m across; the sides overlap at the corners.
        p.FillLocal(0, 0, m, hh);
        p.FillLocal(0, l - hh, m, l);
        p.FillLocal(0, 0, vv, l);
        p.FillLocal(m - vv, 0, m, l);
        // The record comes back by reference, so both thicknesses are filled in after it has been
        // made.
        DrawnObject& box = p.Drawn(DrawnClass::kLine, "box", {0, 0, m, l});
        box.frameSides = vv;
        box.frameTopBottom = hh;
        p.CheckInside({0, 0, m, l}, Message("legend-box").Text());
        return true;
    }
    // Twelve digits fit 64 bits, so the number is read whole before it is capped.
    const std::int64_t t = std::min<std::int64_t>(
        DigitsAt(thickness, 0, std::min<std::size_t>(thickness.size(), 12)), 4 * kMaxPreviewDots);
    // The letter gives the way the length runs: "05V0100" is 5 dots across and 100 down, "05H0100"
    // 100 across and 5 down.
    if (first == 'V') {
        p.FillLocal(0, 0, t, l);
        p.Drawn(DrawnClass::kLine, "line", {0, 0, t, l});
        p.CheckInside({0, 0, t, l}, Message("legend-vertical-line").Text());
    } else {
        p.FillLocal(0, 0, l, t);
        p.Drawn(DrawnClass::kLine, "line", {0, 0, l, t});
        p.CheckInside({0, 0, l, t}, Message("legend-horizontal-line").Text());
    }
    return true;
}

// Both numbers and the comma are required and nothing may follow: "100,50" is an area 100 wide and
// 50 high. Anything else is reported before the canvas is touched.
bool ReverseArea(PreviewState& p, const RawCommand& command, std::string_view params) {
    // width "," height
    std::size_t pos = 0;
    const auto w = NumberAt(params, pos);
    std::optional<std::int64_t> h;
    if (pos < params.size() && params[pos] == ',') {
        ++pos;
        h = NumberAt(params, pos);
    }
    if (!w || !h || pos != params.size()) {
        p.Unknown(command.body);
        return true;
    }
    p.EnsureCanvas();
    const DotRect local{0, 0, std::min<std::int64_t>(*w, 4 * kMaxPreviewDots),
                        std::min<std::int64_t>(*h, 4 * kMaxPreviewDots)};
    // Invert works in canvas dots, so the area is first turned and moved by the current placement.
    // The record and the inside check take the local area.
    if (!p.canvas.Invert(p.at.ToCanvas(local)))
        p.NoteOverBudget();
    p.Drawn(DrawnClass::kArea, "reverse area", local);
    p.CheckInside(local, Message("legend-reverse").Text());
    return true;
}

bool CopyArea(PreviewState& p, const RawCommand& command, std::string_view params) {
    // "H" left "V" top "X" width "Y" height; the source is given in dots from the base
    // reference point and is copied upright to the current position.
    std::int64_t values[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    const char letters[4] = {'H', 'V', 'X', 'Y'};
    // The four letters must come in this order, each with a number. The first that fails ends the
    // command with nothing copied.
    for (int i = 0; i < 4; ++i) {
        if (pos >= params.size() || params[pos] != letters[i]) {
            p.Unknown(command.body);
            return true;
        }
        ++pos;
        const auto v = NumberAt(params, pos);
        if (!v) {
            p.Unknown(command.body);
            return true;
        }
        // Clamped on both sides, so the sums that make up the source area stay bounded.
        values[i] = std::clamp<std::int64_t>(*v, -4 * kMaxPreviewDots, 4 * kMaxPreviewDots);
    }
    p.EnsureCanvas();
    // X and Y are sizes, not corners: with baseX 10, H 20 and X 30 the source runs from 30 to 60.
    const DotRect from{p.baseX + values[0], p.baseY + values[1], p.baseX + values[0] + values[2],
                       p.baseY + values[1] + values[3]};
    if (!p.canvas.Copy(from, p.at.x, p.at.y))
        p.NoteOverBudget();
    // The copy is upright whatever direction is set, so it is recorded and checked with direction
    // 0. The saved placement must be put back, or the next object would lose its direction.
    const Placement saved = p.at;
    p.at.direction = 0;
    p.Drawn(DrawnClass::kArea, "copied area", {0, 0, values[2], values[3]});
    p.CheckInside({0, 0, values[2], values[3]}, Message("legend-copy").Text());
    p.at = saved;
    return true;
}

}  // namespace draw

}  // namespace quern
