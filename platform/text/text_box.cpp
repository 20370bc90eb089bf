// What host fonts do the same whatever draws their glyphs: point sizes and laying a text out
// in a box, through HostFont's measures.
#include <cmath>

#include "platform/text/fonts.h"

namespace quern {

namespace {

bool IsBreakableSpace(char32_t c) {
    return c == U' ';
}

// Characters between which lines may break without a space: the CJK scripts.
bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The lines of a text laid out in a width: line breaks always end a line; with wordBreak a
// line also ends before the word or CJK character that would not fit. The spaces at such a
// break belong to no line. A word wider than the whole width stands alone on its line.
// Each line goes to EACH as it is found, so that nothing is kept.
template <typename Each>
void LayoutLines(HostFont& font, std::u32string_view text, int width, bool wordBreak, int extra,
                 Each&& each) {
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < text.size() && text[end] != U'\r' && text[end] != U'\n')
            ++end;
        const std::u32string_view paragraph = text.substr(start, end - start);
        if (!wordBreak) {
            each(paragraph);
        } else {
            std::size_t lineStart = 0, lineEnd = 0;  // the line so far, spaces after it excluded
            int lineWidth = 0;
            std::size_t i = 0;
            while (i < paragraph.size()) {
                std::size_t unitEnd = i + 1;  // a word, a run of spaces or one CJK character
                if (IsBreakableSpace(paragraph[i])) {
                    while (unitEnd < paragraph.size() && IsBreakableSpace(paragraph[unitEnd]))
                        ++unitEnd;
                    i = unitEnd;
                    continue;
                }
                if (!IsIdeographic(paragraph[i])) {
                    while (unitEnd < paragraph.size() && !IsBreakableSpace(paragraph[unitEnd]) &&
                           !IsIdeographic(paragraph[unitEnd])) {
                        ++unitEnd;
                    }
                }
                const std::u32string_view unit = paragraph.substr(i, unitEnd - i);
                const int added = font.TextWidth(paragraph.substr(lineEnd, i - lineEnd), extra) +
                                  font.TextWidth(unit, extra);
                if (lineEnd > lineStart && lineWidth + added > width) {
                    each(paragraph.substr(lineStart, lineEnd - lineStart));
                    lineStart = i;
                    lineWidth = font.TextWidth(unit, extra);
                } else {
                    lineWidth += added;
                }
                lineEnd = unitEnd;
                i = unitEnd;
            }
            each(paragraph.substr(lineStart));
        }
        if (end >= text.size())
            break;
        start =
            end + (text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n' ? 2 : 1);
    }
}

}  // namespace

std::int32_t PointsToHeight(std::int32_t points) {
    return static_cast<std::int32_t>(
        std::lround(points * static_cast<double>(kFontPixelsPerInch) / 72.0));
}

bool HostFont::DrawTextBox(MonoBitmap& image, std::u32string_view text, const TextRect& rect,
                           TextAlign align, bool wordBreak, int extra) {
    const int width = rect.right - rect.left;
    int y = rect.top;
    bool fits = true;
    LayoutLines(*this, text, width, wordBreak, extra, [&](std::u32string_view line) {
        std::u32string_view inked = line;
        while (!inked.empty() && inked.back() == U' ')
            inked.remove_suffix(1);
        if (y >= rect.bottom) {
            fits = fits && inked.empty();
            return;
        }
        const int lineWidth = TextWidth(line, extra);
        int x = rect.left;
        if (align == TextAlign::Right)
            x = rect.right - lineWidth;
        else if (align == TextAlign::Centre)
            x = (rect.left + rect.right - lineWidth) / 2;
        if (!inked.empty()) {
            const int inkedWidth =
                inked.size() == line.size() ? lineWidth : TextWidth(inked, extra);
            const int inkedLeft = align == TextAlign::Right ? x + lineWidth - inkedWidth : x;
            if (inkedLeft < rect.left || inkedLeft + inkedWidth > rect.right ||
                y + LineHeight() > rect.bottom)
                fits = false;
        }
        DrawLine(image, line, x, y, extra, rect);
        y += LineHeight();
    });
    return fits;
}

}  // namespace quern
