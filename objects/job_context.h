// What an object's command generator may use while a job runs: the layout (read only), the
// job's render cache, and the rules that turn millimetres and records into what is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fields/value_template.h"
#include "platform/files.h"

namespace quern {

class CodePage;
class FontEngine;
class LayoutFacts;
class LabelObject;
class RenderCache;
struct HostDrawingNote;

// An object's position in dots: h from the horizontal rule (offset and the added 1 included),
// v from the plain rule. What each kind adds when it sends them is a column of the table of
// kinds (objects/object_kinds.cpp).
struct DotPosition {
    std::int64_t h = 0;
    std::int64_t v = 0;
};

// Raises when the text, sent in a command that ends at the next ESC, holds an ESC.
void RefuseEscape(std::string_view commandText);

class JobContext {
  public:
    // ITEMS (kept by the caller while the context is used): what the templates' items read
    // beyond the record's bytes; none: no names, index and line 0.
    JobContext(const LayoutFacts& layout, RenderCache& cache, const RecordItems* items = nullptr);

    RenderCache& Cache() const { return cache_; }
    const RecordItems* Items() const { return items_; }
    FontEngine& Fonts() const;

    // The facts of the layout the objects read.
    double DotsPerMm() const;
    double LabelWidthMm() const;
    const CodePage& Code() const;
    // Where a copy of every picture the host draws goes; empty: nowhere.
    const std::string& PictureFolder() const;
    // The program's folder, where bare data file names have always been looked up.
    const std::string& ProgramFolder() const;
    // A file name of the layout, looked up as LayoutFacts::FindFile says.
    FileLookup FindFile(const std::string& name, const std::string& where = "") const;

    // Whole dots for a length or vertical position in millimetres (halves away from zero).
    std::int32_t Dots(double mm) const;
    // Millimetres to dots: the horizontal rule adds the offset before rounding and 1 after.
    std::int32_t HorizontalDots(std::int32_t offsetDots, double mm) const;
    DotPosition PositionOf(const LabelObject& object) const;
    // The position the object's commands send: PositionOf and what its kind adds.
    DotPosition CommandPositionOf(const LabelObject& object) const;

    // Raises when the file is the one the job's output replaces.
    void RefuseOutputFile(const std::string& path) const;

    // The object's value for this record: fixed-length or delimited, as the layout says.
    std::string ComposeValue(const ValueTemplate& tpl, char valueType,
                             std::string_view record) const;
    // The same value appended to out.
    void AppendValue(std::string& out, const ValueTemplate& tpl, char valueType,
                     std::string_view record) const;
    // The value in the job's value buffer (valid until the next call), or a view of the
    // record itself when the value is a field of it as it stands.
    std::string_view ComposeInBuffer(const ValueTemplate& tpl, char valueType,
                                     std::string_view record) const;
    // ComposeValue for a value sent in a command that ends at the next ESC: a value that holds
    // an ESC from the record stops the job (data must not add commands).
    std::string ComposeCommandText(const ValueTemplate& tpl, char valueType,
                                   std::string_view record) const;
    // AppendValue and ComposeInBuffer for a value sent in a command that ends at the next ESC,
    // with the same refusal as ComposeCommandText.
    void AppendCommandText(std::string& out, const ValueTemplate& tpl, char valueType,
                           std::string_view record) const;
    std::string_view CommandTextInBuffer(const ValueTemplate& tpl, char valueType,
                                         std::string_view record) const;

    // IsCode128Text(value), known without reading it again when the value is a part of the
    // record and the record's scan saw only Code 128 text.
    bool IsCode128Value(std::string_view value, std::string_view record) const;

  private:
    // Whether the record's values hold an ESC byte.
    bool RecordHoldsEscape(std::string_view record) const;
    // The value as a view of the record, when it is a field of it as it stands; false
    // otherwise.
    bool FieldView(const ValueTemplate& tpl, char valueType, std::string_view record,
                   std::string_view& field) const;

    // What a check keeps of a value composed for it (see HostDrawingNote).
    void NoteValue(HostDrawingNote& note, const ValueTemplate& tpl, std::string_view record,
                   std::string_view value) const;

    const LayoutFacts& layout_;
    RenderCache& cache_;
    bool fixedLength_;  // the layout's records are fixed-length
    const RecordItems* items_;
};

}  // namespace quern
