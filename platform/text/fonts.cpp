#include "platform/text/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace quern {

namespace {

// Face names that layouts use and Linux systems lack, and the faces that stand in for them.
// A Traditional Chinese text takes the characters its face lacks from the Ming face first.
constexpr const char* kFontConfiguration = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same"><family>MingLiU</family><prefer><family>AR PL UMing TW</family></prefer></alias>
  <alias binding="same"><family>PMingLiU</family><prefer><family>AR PL UMing TW</family></prefer></alias>
  <alias binding="same"><family>細明體</family><prefer><family>AR PL UMing TW</family></prefer></alias>
  <alias binding="same"><family>新細明體</family><prefer><family>AR PL UMing TW</family></prefer></alias>
  <alias binding="same"><family>標楷體</family><prefer><family>AR PL UKai TW</family></prefer></alias>
  <alias binding="same"><family>DFKai-SB</family><prefer><family>AR PL UKai TW</family></prefer></alias>
  <match target="pattern">
    <test name="lang" compare="contains"><string>zh-tw</string></test>
    <edit name="family" mode="append" binding="strong"><string>AR PL UMing TW</string></edit>
  </match>
</fontconfig>
)";

// Weights from this one up are bold; a lighter face drawn for them is emboldened.
constexpr int kBoldWeight = 600;

// One rasterised glyph: its ink as 1-bit rows (1 = ink, leftmost dot in the top bit).
struct Glyph {
    int left = 0;  // from the pen to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int pitch = 0;
    int advance = 0;
    std::vector<std::uint8_t> bits;
    // The rows again as words, the first column in the top bit, for glyphs no wider than
    // kWordGlyphWidth; empty for wider ones.
    std::vector<std::uint64_t> words;
    bool missing = false;  // no face has the character: this is the missing-glyph box
};

// Glyphs up to this width are drawn a row at a time: a row shifted to any position within
// a byte still fits a 64-bit word.
constexpr int kWordGlyphWidth = 56;

// One face of a font's preference list, opened when a character first needs it.
struct FaceSlot {
    FcPattern* pattern = nullptr;  // one reference held
    FT_Face face = nullptr;
    bool tried = false;
    bool embolden = false;
    bool oblique = false;
};

class FreeTypeFont final : public HostFont {
  public:
    FreeTypeFont(FT_Library library, FcConfig* config, const FontRequest& request);
    ~FreeTypeFont() override;
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }
    int TextWidth(std::u32string_view text, int extra) override;
    void DrawLine(MonoBitmap& image, std::u32string_view text, int x, int y, int extra,
                  const TextRect& clip) override;
    bool HasGlyph(char32_t c) override { return !GlyphOf(c).missing; }

  private:
    FT_Face OpenFace(std::size_t slot);
    void SetMetrics(const FontRequest& request);
    std::pair<std::size_t, FT_UInt> Lookup(char32_t c);
    const Glyph& GlyphOf(char32_t c);
    static Glyph Render(FT_Face face, FT_UInt index, const FaceSlot& slot);

    FT_Library library_;
    std::vector<FaceSlot> slots_;
    FT_Size_RequestRec size_{};
    int weight_ = 0;
    bool italic_ = false;
    bool underline_ = false;
    bool strikeOut_ = false;
    int ascent_ = 0;
    int descent_ = 0;
    // Rows of the underline and strike-out below the baseline (negative: above).
    int underlineTop_ = 1;
    int underlineHeight_ = 1;
    int strikeTop_ = 0;
    int strikeHeight_ = 1;
    std::unordered_map<char32_t, Glyph> glyphs_;
    // The glyphs of ASCII characters in glyphs_, found without hashing (the map's elements
    // stay where they are as it grows).
    std::array<const Glyph*, 128> ascii_{};
};

FreeTypeFont::FreeTypeFont(FT_Library library, FcConfig* config, const FontRequest& request)
    : library_(library),
      weight_(std::clamp(request.weight, 0, 1000)),
      italic_(request.italic),
      underline_(request.underline),
      strikeOut_(request.strikeOut) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(request.family.c_str()));
    if (weight_ > 0)
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight_));
    if (italic_)
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    if (!request.language.empty()) {
        FcPatternAddString(pattern, FC_LANG,
                           reinterpret_cast<const FcChar8*>(request.language.c_str()));
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (sorted != nullptr) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcPatternReference(sorted->fonts[i]);
            slots_.push_back(FaceSlot{sorted->fonts[i]});
        }
        FcFontSetDestroy(sorted);
    }
    if (slots_.empty() || OpenFace(0) == nullptr)
        throw QuernError("Q401", {{"name", request.family}});
    SetMetrics(request);
}

FreeTypeFont::~FreeTypeFont() {
    for (auto& slot : slots_) {
        if (slot.face != nullptr)
            FT_Done_Face(slot.face);
        FcPatternDestroy(slot.pattern);
    }
}

FT_Face FreeTypeFont::OpenFace(std::size_t index) {
    FaceSlot& slot = slots_[index];
    if (slot.tried)
        return slot.face;
    slot.tried = true;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    if (FcPatternGetString(slot.pattern, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    FcPatternGetInteger(slot.pattern, FC_INDEX, 0, &faceIndex);
    FT_Face face = nullptr;
    if (FT_New_Face(library_, reinterpret_cast<const char*>(file), faceIndex, &face) != 0)
        return nullptr;
    if (index > 0 && size_.height > 0)
        FT_Request_Size(face, &size_);
    int faceWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(slot.pattern, FC_WEIGHT, 0, &faceWeight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(slot.pattern, FC_SLANT, 0, &slant);
    slot.embolden = weight_ >= kBoldWeight && FcWeightToOpenType(faceWeight) < kBoldWeight;
    slot.oblique = italic_ && slant == FC_SLANT_ROMAN;
    slot.face = face;
    return face;
}

// Sizes the faces as the request says and works out the cell of the primary face: its ascent
// and descent are the face's Windows metrics when it has them (they bound every glyph).
void FreeTypeFont::SetMetrics(const FontRequest& request) {
    FT_Face face = slots_[0].face;
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    double ascent = face->ascender, descent = -face->descender;
    double averageWidth = unitsPerEm / 2;
    double strikePosition = unitsPerEm * 0.26, strikeSize = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0)
            averageWidth = os2->xAvgCharWidth;
        if (os2->yStrikeoutSize > 0) {
            strikePosition = os2->yStrikeoutPosition;
            strikeSize = os2->yStrikeoutSize;
        }
    }
    if (ascent + descent <= 0) {
        ascent = unitsPerEm * 0.8;
        descent = unitsPerEm * 0.2;
    }

    double em = PointsToHeight(kDefaultFontPoints);
    if (request.height > 0)
        em = request.height;
    else if (request.height < 0)
        em = -static_cast<double>(request.height) * unitsPerEm / (ascent + descent);
    const double emX =
        request.averageWidth > 0 ? request.averageWidth * unitsPerEm / averageWidth : em;
    size_.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    size_.width = std::max(1L, std::lround(emX * 64));
    size_.height = std::max(1L, std::lround(em * 64));
    FT_Request_Size(face, &size_);

    const double scale = em / unitsPerEm;
    ascent_ = static_cast<int>(std::lround(ascent * scale));
    const int height = request.height < 0
                           ? -request.height
                           : static_cast<int>(std::lround((ascent + descent) * scale));
    descent_ = std::max(0, height - ascent_);

    double thickness = face->underline_thickness, position = face->underline_position;
    if (thickness <= 0) {
        thickness = unitsPerEm / 20;
        position = -unitsPerEm / 10;
    }
    underlineHeight_ = std::max(1, static_cast<int>(std::lround(thickness * scale)));
    underlineTop_ = std::max(1, static_cast<int>(std::lround((-position - thickness / 2) * scale)));
    if (underlineTop_ + underlineHeight_ > descent_)
        underlineTop_ = std::max(1, descent_ - underlineHeight_);
    if (strikeSize <= 0)
        strikeSize = thickness;
    strikeHeight_ = std::max(1, static_cast<int>(std::lround(strikeSize * scale)));
    strikeTop_ = -static_cast<int>(std::lround(strikePosition * scale));
}

// The face and glyph for a character: the first face in order of preference that has it,
// else the primary face's missing-glyph box.
std::pair<std::size_t, FT_UInt> FreeTypeFont::Lookup(char32_t c) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(slots_[i].pattern, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, c)) {
            continue;
        }
        if (FT_Face face = OpenFace(i)) {
            if (const FT_UInt index = FT_Get_Char_Index(face, c))
                return {i, index};
        }
    }
    return {0, FT_Get_Char_Index(slots_[0].face, c)};
}

const Glyph& FreeTypeFont::GlyphOf(char32_t c) {
    if (c < ascii_.size() && ascii_[c] != nullptr)
        return *ascii_[c];
    auto found = glyphs_.find(c);
    if (found == glyphs_.end()) {
        const auto [slot, index] = Lookup(c);
        found = glyphs_.emplace(c, Render(slots_[slot].face, index, slots_[slot])).first;
        found->second.missing = index == 0;
    }
    if (c < ascii_.size())
        ascii_[c] = &found->second;
    return found->second;
}

Glyph FreeTypeFont::Render(FT_Face face, FT_UInt index, const FaceSlot& slot) {
    Glyph glyph;
    FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
    if (error != 0)
        error = FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO);
    if (error != 0)
        return glyph;
    FT_GlyphSlot g = face->glyph;
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (slot.oblique)
            FT_GlyphSlot_Oblique(g);
        if (slot.embolden)
            FT_GlyphSlot_Embolden(g);
    }
    glyph.advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0)
        return glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    glyph.left = g->bitmap_left;
    glyph.top = g->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.pitch = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<std::size_t>(glyph.pitch) * glyph.rows, 0);
    const int stride = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int r = 0; r < glyph.rows; ++r) {
        const int from = bitmap.pitch < 0 ? glyph.rows - 1 - r : r;
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(from) * stride;
        std::uint8_t* dst = glyph.bits.data() + static_cast<std::size_t>(r) * glyph.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            bool ink = false;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                ink = (src[x >> 3] & (0x80 >> (x & 7))) != 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                ink = src[x] >= 128;
            if (ink)
                dst[x >> 3] = static_cast<std::uint8_t>(dst[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    if (glyph.width <= kWordGlyphWidth) {
        glyph.words.assign(static_cast<std::size_t>(glyph.rows), 0);
        for (int r = 0; r < glyph.rows; ++r) {
            std::uint64_t word = 0;
            for (int k = 0; k < glyph.pitch; ++k)
                word |= std::uint64_t{glyph.bits[static_cast<std::size_t>(r) * glyph.pitch + k]}
                        << (56 - 8 * k);
            glyph.words[static_cast<std::size_t>(r)] = word;
        }
    }
    return glyph;
}

int FreeTypeFont::TextWidth(std::u32string_view text, int extra) {
    int width = 0;
    for (char32_t c : text)
        width += GlyphOf(c).advance + extra;
    return width;
}

std::uint64_t LoadBigEndian(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

void StoreBigEndian(std::uint8_t* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    std::memcpy(at, &word, sizeof word);
}

// Eight pixels of a glyph row from column `from` on (which may lie left of the row), in the
// top bits first; columns outside the row are blank.
std::uint8_t GlyphByte(const std::uint8_t* row, int pitch, int from) {
    const int index = from >> 3;  // rounds down, also for a negative column
    const int shift = from & 7;
    const unsigned high = index >= 0 && index < pitch ? row[index] : 0;
    const unsigned low = index + 1 >= 0 && index + 1 < pitch ? row[index + 1] : 0;
    return static_cast<std::uint8_t>(((high << 8 | low) << shift) >> 8);
}

// Inks columns left to right - 1 of an image row, a byte of the image at a time: inkAt(c)
// gives the eight pixels (1 = ink) of the byte whose first column is c + from.
template <typename InkAt>
void InkSpan(std::uint8_t* out, int left, int right, int from, InkAt inkAt) {
    const int first = left >> 3, last = (right - 1) >> 3;
    for (int i = first; i <= last; ++i) {
        unsigned mask = 0xFF;
        if (i == first)
            mask &= 0xFFu >> (left & 7);
        if (i == last)
            mask &= (0xFFu << (7 - ((right - 1) & 7))) & 0xFF;
        out[i] = static_cast<std::uint8_t>(out[i] & ~(inkAt(i * 8 - from) & mask));
    }
}

void FreeTypeFont::DrawLine(MonoBitmap& image, std::u32string_view text, int x, int y, int extra,
                            const TextRect& clip) {
    const int x0 = std::max(clip.left, 0), y0 = std::max(clip.top, 0);
    const int x1 = std::min(clip.right, image.Width()), y1 = std::min(clip.bottom, image.Height());
    auto fill = [&](int left, int top, int width, int height) {
        const int from = std::max(left, x0), to = std::min(left + width, x1);
        if (from >= to)
            return;
        for (int yy = std::max(top, y0); yy < std::min(top + height, y1); ++yy)
            InkSpan(image.Row(yy), from, to, 0, [](int) { return 0xFFu; });
    };
    const int baseline = y + ascent_;
    int pen = x;
    for (char32_t c : text) {
        const Glyph& g = GlyphOf(c);
        const int left = pen + g.left, top = baseline - g.top;
        const int from = std::max(left, x0), to = std::min(left + g.width, x1);
        if (from < to) {
            const int rowFrom = std::max(top, y0) - top, rowTo = std::min(top + g.rows, y1) - top;
            if (!g.words.empty()) {
                // Columns from - left to to - left of each row, shifted to the byte where the
                // glyph's first column falls (which may lie left of the image).
                const int base = left >> 3, shift = left & 7;
                const std::uint64_t keep =
                    (~std::uint64_t{0} >> (from - left)) & ~(~std::uint64_t{0} >> (to - left));
                const int first = from >> 3, last = (to - 1) >> 3;
                // The image's rows and words read once: the stores below could alias them.
                const std::ptrdiff_t stride = image.Stride();
                std::uint8_t* const rows = image.Row(0);
                const std::uint64_t* const words = g.words.data();
                if (base >= 0 && base + 8 <= stride) {
                    // Eight bytes of the row at once; those outside the clip get no ink.
                    for (int r = rowFrom; r < rowTo; ++r) {
                        std::uint8_t* out = rows + (top + r) * stride + base;
                        StoreBigEndian(out, LoadBigEndian(out) & ~((words[r] & keep) >> shift));
                    }
                } else {
                    for (int r = rowFrom; r < rowTo; ++r) {
                        const std::uint64_t ink = (words[r] & keep) >> shift;
                        std::uint8_t* out = rows + (top + r) * stride;
                        for (int i = first; i <= last; ++i)
                            out[i] =
                                static_cast<std::uint8_t>(out[i] & ~(ink >> (56 - 8 * (i - base))));
                    }
                }
            } else {
                for (int r = rowFrom; r < rowTo; ++r) {
                    const std::uint8_t* row = g.bits.data() + static_cast<std::size_t>(r) * g.pitch;
                    InkSpan(image.Row(top + r), from, to, left, [&](int column) -> unsigned {
                        return GlyphByte(row, g.pitch, column);
                    });
                }
            }
        }
        pen += g.advance + extra;
    }
    if (underline_)
        fill(x, baseline + underlineTop_, pen - x, underlineHeight_);
    if (strikeOut_)
        fill(x, baseline + strikeTop_, pen - x, strikeHeight_);
}

}  // namespace

struct FontEngine::Impl {
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<FontRequest, std::unique_ptr<FreeTypeFont>> fonts;

    ~Impl() {
        fonts.clear();
        if (library != nullptr)
            FT_Done_FreeType(library);
        if (config != nullptr)
            FcConfigDestroy(config);
    }
};

FontEngine::FontEngine() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        throw QuernError("Q402");
    }
    impl_->config = FcInitLoadConfig();
    if (impl_->config == nullptr ||
        !FcConfigParseAndLoadFromMemory(
            impl_->config, reinterpret_cast<const FcChar8*>(kFontConfiguration), FcTrue) ||
        !FcConfigBuildFonts(impl_->config)) {
        throw QuernError("Q403");
    }
}

FontEngine::~FontEngine() = default;

HostFont& FontEngine::Font(const FontRequest& request) {
    // Found without building anything: the same text object asks with the same request.
    auto found = impl_->fonts.find(request);
    if (found == impl_->fonts.end()) {
        found = impl_->fonts
                    .emplace(request,
                             std::make_unique<FreeTypeFont>(impl_->library, impl_->config, request))
                    .first;
    }
    return *found->second;
}

}  // namespace quern
