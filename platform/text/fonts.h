// Host fonts: finding a face for a name (fontconfig), rasterising its glyphs without
// anti-aliasing (FreeType), measuring text and drawing it black into a 1-bit image.
//
// Sizes are in dots. A point is 96/72 dots, the reference resolution of the host fonts.
// A character the chosen face lacks is taken from the first face, in fontconfig's order of
// preference for the request, that has it.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/images/bitmap.h"

namespace quern {

// The reference resolution for point sizes, in pixels (dots) per inch.
inline constexpr int kFontPixelsPerInch = 96;
// The height a request without any size gets: 12 points.
inline constexpr int kDefaultFontPoints = 12;

// Character height in dots of a font of that many points: points × 96 / 72, halves away
// from zero. Negative sizes give negative heights (see FontRequest::height).
std::int32_t PointsToHeight(std::int32_t points);

struct FontRequest {
    std::string family;  // UTF-8
    // Above 0: the character height (the em, without internal leading) in dots. Below 0:
    // minus the cell height (ascent plus descent, internal leading included). 0: 12 points.
    std::int32_t height = 0;
    // Above 0: the average character width in dots (the face is scaled horizontally).
    std::int32_t averageWidth = 0;
    // 1 to 1000, 400 normal and 700 bold; 0 leaves the weight to the face.
    std::int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // The language whose faces supply missing characters first (fontconfig's name, such as
    // "zh-tw"); empty for no preference.
    std::string language;

    // clang-tidy 14 takes the 0 that the defaulted comparison compares with for a pointer.
    // NOLINTNEXTLINE(modernize-use-nullptr)
    friend auto operator<=>(const FontRequest&, const FontRequest&) = default;
};

struct TextRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class TextAlign { Left, Right, Centre };

class HostFont {
  public:
    virtual ~HostFont() = default;

    // Cell metrics in dots: the baseline is Ascent() below the top of a line.
    virtual int Ascent() const = 0;
    virtual int Descent() const = 0;
    int LineHeight() const { return Ascent() + Descent(); }

    // The advance of the text as one line, with `extra` dots after every character.
    virtual int TextWidth(std::u32string_view text, int extra = 0) = 0;

    // Draws one line with the top of its cell at (x, y): black ink on what is there, nothing
    // outside `clip` (or the image). Underline and strike-out span the line's advance.
    virtual void DrawLine(MonoBitmap& image, std::u32string_view text, int x, int y, int extra,
                          const TextRect& clip) = 0;

    // Whether some face of the font has the character (else it prints as a box).
    virtual bool HasGlyph(char32_t c) = 0;

    // Lays the text out in the rectangle from its top and draws it, clipped to the rectangle:
    // lines end at line breaks (CR, LF, CR LF) and, with wordBreak, before a word (or a
    // CJK character) that would cross the right edge; each line is aligned on its own.
    // "&" is an ordinary character. Returns false when the rectangle cut some of the text: a
    // line wider than it (trailing spaces aside) or lines below its bottom.
    bool DrawTextBox(MonoBitmap& image, std::u32string_view text, const TextRect& rect,
                     TextAlign align, bool wordBreak, int extra);
};

class FontEngine {
  public:
    // Loads the system's font configuration with the program's own face aliases on top.
    FontEngine();
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // The font for the request; made on first use and kept as long as the engine.
    HostFont& Font(const FontRequest& request);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace quern
