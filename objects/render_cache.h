// What a job draws on the host and keeps for its later labels: the host fonts, the last image
// of each host-font text, the rendered image files and the count of pictures written for a
// look. The job owns it; the objects stay as loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/images/bitmap.h"
#include "raster/graphicfile.h"

namespace quern {

class FontEngine;
class HostFont;
class LabelObject;

// The image a text object drew last and what it was drawn for: a text that is the same on
// every label is drawn once a run.
struct TextDrawing {
    bool valid = false;
    std::string value;
    std::string fit;
    MonoBitmap image;
    bool cut = false;  // the box cut some of the text
    // For a check: whether the value's characters were looked up in the font, and the first
    // one no face has (0: none) with its place in the value.
    bool glyphsChecked = false;
    char32_t undrawable = 0;
    std::size_t undrawableAt = 0;
    // The object's font, found on its first drawing, and the room its value takes in Unicode.
    HostFont* font = nullptr;
    std::u32string unicode;
};

// What the host drew for an object, for a check of the label: the data of a symbol drawn on
// the host and whether a text was cut by its box. Nothing of it reaches the job's bytes.
struct HostDrawingNote {
    std::string symbolData;  // with the check digit the drawing adds; empty: no symbol
    int moduleDots = 0;
    bool overflow = false;  // a text clipped by its box or a word cut

    // What the object printed or left out in place of its value, as its composer knows it.
    // A template that could not be read: the placeholder every value made from it is.
    std::string_view layoutPlaceholder;
    // A value of the record that failed its check and printed this placeholder in its place
    // (a GS1-128 error text), and the symbology it printed in.
    std::string dataPlaceholder;
    std::string placeholderSymbology;
    // An image file that is not there (the object prints nothing): the name looked for.
    std::string missingFile;
    // The first character of the value that the object cannot draw (none: 0), its place in
    // the value (1-based) and what cannot draw it ("the font arial", "Code 128").
    char32_t undrawable = 0;
    std::size_t undrawableAt = 0;
    std::string undrawableBy;
    // A value that is no text of the job's code page, or that is UTF-8 text while the code
    // page is another: the value (bytes as composed) and whether it reads as UTF-8.
    bool codePageTrouble = false;
    bool readsAsUtf8 = false;
    bool troubleInLayout = false;  // in a text of the template itself, not from the record
    std::string troubleValue;
    // A field of a delimited record that the value reads and the record does not have (the
    // value goes without it): its number and the record's field count; 0 when none.
    std::int32_t missingField = 0;
    std::size_t fieldCount = 0;
};

class RenderCache {
  public:
    RenderCache();
    ~RenderCache();
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // Drops what was kept for the objects of another load of the layout (see
    // LabelLayout::LoadCount); the fonts stay.
    void UseLayoutLoad(std::uint64_t loadCount);

    // The host fonts, set up on first use and kept for the run.
    FontEngine& Fonts();
    TextDrawing& TextOf(const LabelObject& object);
    GraphicFileCache& ImagesOf(const LabelObject& object);
    // The number of the next picture written for the object (1 for the first).
    int NextPictureNumber(const LabelObject& object);
    // Where a generator composes a value before it prepares it for its command; kept from
    // label to label, so that a label allocates nothing once the buffer has grown.
    std::string& ValueBuffer() { return valueBuffer_; }

    // A check asks for notes before it asks an object for its commands; a job that only
    // prints keeps none (DrawingNote() is null).
    void KeepDrawingNotes(bool keep) { keepNotes_ = keep; }
    HostDrawingNote* DrawingNote() { return keepNotes_ ? &note_ : nullptr; }
    // The note since the last call, which starts a new one.
    HostDrawingNote TakeDrawingNote() { return std::exchange(note_, {}); }

  private:
    struct Entry {
        TextDrawing text;
        GraphicFileCache images;
        int picturesWritten = 0;
    };
    Entry& EntryOf(const LabelObject& object);

    std::unique_ptr<FontEngine> fonts_;
    std::uint64_t loadCount_ = 0;
    std::unordered_map<const LabelObject*, Entry> entries_;
    bool keepNotes_ = false;
    HostDrawingNote note_;
    std::string valueBuffer_;
};

}  // namespace quern
