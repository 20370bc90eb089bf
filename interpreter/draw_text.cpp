// Texts: resident bitmap fonts, scalable (outline) fonts and raster fonts, all drawn with a
// monospaced face in the cells the printer gives each character.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands/codes.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"
#include "platform/text/monoface.h"

namespace quern {

namespace {

using param::Clamp;
using param::NumberAt;

// Cell width and height in dots at 8 dots per millimetre of each resident font, in the
// order of code::kResidentFonts.
struct CellSize {
    int width, height;
};
constexpr CellSize kResidentFontCells[] = {
    {5, 9},   {17, 17}, {24, 24}, {48, 48}, {48, 48}, {18, 30},
    {28, 52}, {15, 22}, {20, 24}, {5, 9},   {8, 15},  {13, 20},
};
static_assert(std::size(kResidentFontCells) == std::size(code::kResidentFonts));

// Characters that take two cells of a resident font.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

void PreviewState::DrawText(std::string_view text, int cellWidth, int cellHeight,
                            const std::string& what, std::int64_t u0, std::int64_t v0) {
    EnsureCanvas();
    if (cellWidth <= 0 || cellHeight <= 0 || Trim(text).empty())
        return;
    const std::u32string chars = codePage.ToUnicode(text);
    const DotRect whole{0, 0, canvas.Width(), canvas.Height()};
    std::int64_t u = u0;
    for (const char32_t c : chars) {
        const int w = IsWide(c) ? cellWidth * 2 : cellWidth;
        const DotRect cell = at.ToCanvas({u, v0, u + w, v0 + cellHeight});
        const bool visible = cell.x0 < whole.x1 && cell.x1 > 0 && cell.y0 < whole.y1 && cell.y1 > 0;
        // Shaping a glyph costs about its cell's area (cells too large are not shaped): that
        // counts against the label's budget.
        const bool shaped = w <= MonoFace::kMaxCell && cellHeight <= MonoFace::kMaxCell;
        const bool drawn = visible && c > 0x20 && !(c >= 0x7F && c <= 0xA0);
        if (drawn && !canvas.Spend(shaped ? static_cast<std::int64_t>(w) * cellHeight : 0)) {
            NoteOverBudget();
        } else if (drawn) {
            const auto glyph = Face().Glyph(c, w, cellHeight);
            if (glyph != nullptr && at.direction == 0) {
                // Upright, the glyph's runs are rows of the canvas.
                int refused = 0;
                canvas.FillRuns(*glyph, at.x + u, at.y + v0, &refused);
                for (int i = 0; i < refused; ++i)
                    NoteOverBudget();
            } else if (glyph != nullptr) {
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
                Note(Message("Q610", {{"character", code}}));
            }
        }
        u += w + pitch;
    }
    if (!what.empty()) {
        const DotRect extent{u0, v0, std::max<std::int64_t>(u - pitch, u0), v0 + cellHeight};
        Drawn(DrawnClass::kText, "text", extent);
        CheckInside(extent, what);
    }
}

namespace draw {

bool ResidentFontText(PreviewState& p, const RawCommand& command, std::string_view text) {
    const std::string_view font = command.body.substr(0, command.body.size() - text.size());
    const CellSize* cell = nullptr;
    for (std::size_t i = 0; i < std::size(code::kResidentFonts); ++i) {
        if (font == code::kResidentFonts[i])
            cell = &kResidentFontCells[i];
    }
    if (cell == nullptr)
        return true;
    const double scale = p.geometry.dotsPerMm > 0 ? p.geometry.dotsPerMm / 8.0 : 1.0;
    // In double and clamped, so that no resolution or magnification overflows the cell.
    const auto cellDots = [&](int dots, int magnification) {
        const double d = std::floor(dots * scale + 0.5) * magnification;
        return d < kMaxPreviewDots ? static_cast<int>(d) : kMaxPreviewDots;
    };
    const int width = cellDots(cell->width, p.magH);
    const int height = cellDots(cell->height, p.magV);
    p.DrawText(text, width, height, Message("legend-text", {{"text", p.Shown(text)}}).Text());
    p.RenderingNote(Message("Q611", {{"font", font}}));
    return true;
}

bool ScalableFontSettings(PreviewState& p, const RawCommand& command, std::string_view params) {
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
        p.Unknown(command.body);
        return true;
    }
    p.outlineWidth = Clamp(*w, 0, kMaxPreviewDots);
    p.outlineHeight = Clamp(*h, 0, kMaxPreviewDots);
    return true;
}

bool ScalableFontText(PreviewState& p, const RawCommand&, std::string_view text) {
    p.DrawText(text, p.outlineWidth, p.outlineHeight, Message("legend-outline-text").Text());
    p.RenderingNote(Message("Q612"));
    return true;
}

bool RasterFontText(PreviewState& p, const RawCommand& command, std::string_view params) {
    // style letter, bold "," width "," height "," text
    std::size_t pos = 1;
    std::int64_t numbers[3] = {0, 0, 0};
    for (auto& n : numbers) {
        const auto v = NumberAt(params, pos);
        if (!v || pos >= params.size() || params[pos] != ',') {
            p.Unknown(command.body);
            return true;
        }
        n = *v;
        ++pos;
    }
    const std::string_view text = params.substr(pos);
    p.DrawText(text, Clamp(numbers[1], 0, kMaxPreviewDots), Clamp(numbers[2], 0, kMaxPreviewDots),
               Message("legend-text", {{"text", p.Shown(text)}}).Text());
    p.RenderingNote(Message("Q613"));
    return true;
}

}  // namespace draw

}  // namespace quern
