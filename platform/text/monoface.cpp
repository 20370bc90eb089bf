/*
 * Turns a character and a cell size into runs of ink: fontconfig names a font file, FreeType
 * renders the glyph in one bit a dot, and each bitmap row is cut into runs. The constructor opens
 * the primary face; Glyph asks FaceFor for a face that has the character, then scales, renders and
 * caches. Only Glyph takes the mutex, so FaceFor and OpenFace rely on it being held once the
 * object is shared. Opened faces stay in faces_ until destruction, which keeps the raw pointers in
 * primary_ and fallback_ valid.
 */
#include "platform/text/monoface.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>

#include "platform/error.h"

namespace quern {

namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
// Cached glyphs are dropped wholesale beyond this many.
constexpr std::size_t kCacheLimit = 4096;

// The file and face index fontconfig chooses for a pattern; empty when none.
std::pair<std::string, int> MatchFont(FcPattern* pattern) {
    std::pair<std::string, int> found{"", 0};
    // Both substitutions must come before FcFontMatch, which expects a completed pattern. The
    // match is the nearest font, not necessarily the one asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            // The file name belongs to the match, so it is copied before the match is destroyed.
            found = {reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
    }
    return found;
}

}  // namespace

struct MonoFace::Face {
    FT_Face face = nullptr;
    std::string file;
    int index = 0;
    ~Face() {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

MonoFace::MonoFace() {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        throw QuernError("Q404");
    library_ = lib;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    const auto [file, index] = MatchFont(pattern);
    FcPatternDestroy(pattern);
    if (!file.empty())
        primary_ = OpenFace(file, index);
    // A constructor that throws never reaches the destructor, so the library is released here. No
    // face is open then, since OpenFace stores a face only on success.
    if (primary_ == nullptr) {
        FT_Done_FreeType(lib);
        library_ = nullptr;
        throw QuernError("Q401", {{"name", kFamily}});
    }
}

MonoFace::~MonoFace() {
    // The faces go before the library: FT_Done_FreeType frees any face still open, and ~Face would
    // then free it a second time.
    faces_.clear();
    if (library_ != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

MonoFace::Face* MonoFace::OpenFace(const std::string& file, int index) {
    for (const auto& f : faces_) {
        if (f->file == file && f->index == index)
            return f.get();
    }
    auto f = std::make_unique<Face>();
    // Returning early destroys f, whose destructor closes a face that opened but cannot be scaled.
    if (FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), index, &f->face) != 0 ||
        !FT_IS_SCALABLE(f->face)) {
        return nullptr;
    }
    f->file = file;
    f->index = index;
    faces_.push_back(std::move(f));
    return faces_.back().get();
}

MonoFace::Face* MonoFace::FaceFor(char32_t c) {
    if (FT_Get_Char_Index(primary_->face, c) != 0)
        return primary_;
    // A null entry counts as known too, so a character without a face is searched for only once.
    const auto known = fallback_.find(c);
    if (known != fallback_.end())
        return known->second;
    Face* face = nullptr;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    const auto [file, index] = MatchFont(pattern);
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    if (!file.empty()) {
        face = OpenFace(file, index);
        // Fontconfig returns its nearest font even when none has the character, so the face itself
        // is asked; glyph index 0 means it is missing.
        if (face != nullptr && FT_Get_Char_Index(face->face, c) == 0)
            face = nullptr;
    }
    fallback_[c] = face;
    return face;
}

std::shared_ptr<const std::vector<InkRun>> MonoFace::Glyph(char32_t c, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxCell || height > kMaxCell)
        return nullptr;
    // Held through rendering as well, because the size and the glyph slot belong to the shared
    // FT_Face.
    const std::lock_guard lock(mutex_);
    const auto key = std::make_tuple(c, width, height);
    if (const auto hit = cache_.find(key); hit != cache_.end())
        return hit->second;
    Face* f = FaceFor(c);
    if (f == nullptr)
        return nullptr;
    FT_Face face = f->face;
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
    // Some glyphs, such as combining marks, may have no advance; the face's widest advance, or
    // else the em, avoids a division by zero.
    if (advance <= 0)
        advance = face->max_advance_width > 0 ? face->max_advance_width : face->units_per_EM;
    const double extent = static_cast<double>(face->ascender - face->descender);
    const double perUnitX = width / static_cast<double>(advance);
    const double perUnitY = height / (extent > 0 ? extent : face->units_per_EM);
    const double em = face->units_per_EM;
    std::vector<InkRun> runs;
    // FreeType takes the em size in 1/64 point, and at 72 dpi a point is one dot. With 1000 units
    // per em, an advance of 600 and a cell 12 wide, perUnitX is 0.02, the em 20 dots and charWidth
    // 1280.
    const auto charWidth = static_cast<FT_F26Dot6>(std::lround(em * perUnitX * 64.0));
    const auto charHeight = static_cast<FT_F26Dot6>(std::lround(em * perUnitY * 64.0));
    // If a step here fails, runs stays empty and is cached as a blank glyph, not as nullptr.
    if (charWidth >= 1 && charHeight >= 1 &&
        FT_Set_Char_Size(face, charWidth, charHeight, 72, 72) == 0 &&
        FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0 &&
        face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int baseline = static_cast<int>(std::lround(face->ascender * perUnitY));
        const int left = face->glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows count down: baseline 16 and
        // bitmap_top 14 put the first row at 2.
        const int top = baseline - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const unsigned char* bits = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            int start = -1;
            // The extra step at x == width reads as paper and closes a run touching the right
            // edge: dots 0, 1, 1 in a width of 3 give start 1 and end 3.
            for (unsigned x = 0; x <= bm.width; ++x) {
                const bool ink = x < bm.width && (bits[x >> 3] & (0x80 >> (x & 7))) != 0;
                if (ink && start < 0) {
                    start = static_cast<int>(x);
                } else if (!ink && start >= 0) {
                    runs.push_back(
                        {top + static_cast<int>(row), left + start, left + static_cast<int>(x)});
                    start = -1;
                }
            }
        }
    }
    // Clearing drops only the cache's references; runs that callers hold live on.
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    return cache_[key] = std::make_shared<const std::vector<InkRun>>(std::move(runs));
}

}  // namespace quern
