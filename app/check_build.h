// The findings of a label that its build shows, before it is drawn: what the objects'
// composers noted for the check (a placeholder, a missing file, a character that cannot be
// drawn, text of another code page, a value that prints nothing, a text cut by its box) and
// what is wrong with the record as a whole (its fields, its quantity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/canvas.h"

namespace quern {

class LabelLayout;
struct RecordItems;
class LabelObject;
struct ObjectSpan;

struct CheckFinding {
    std::string code;        // one of finding::k...
    std::size_t object = 0;  // index in the layout's object list; SIZE_MAX: none
    std::string kind;
    std::string message;
    DotRect box;
    std::string section;  // for a finding of the record: its section; else the object's
};

// What a user calls the object, in English.
std::string_view DescriptionOf(const LabelObject& object);

// A fault of the layout itself is told once, at the first label that shows it, so one
// BuildFindings serves the labels of one check in their order.
class BuildFindings {
  public:
    explicit BuildFindings(const LabelLayout& layout);

    // The object's finding from its build, the first that applies; none when it built clean.
    std::optional<CheckFinding> OfObject(const ObjectSpan& span, const LabelObject& o);

    // The findings of the record as a whole, said of the [Printer] section, whose keys read
    // it, added to OUT. Returns the quantity of the record's label.
    std::int32_t OfRecord(std::string_view record, std::int64_t line, const RecordItems& items,
                          std::vector<CheckFinding>& out);

  private:
    void Fields(std::string_view record, std::int64_t line, std::vector<CheckFinding>& out);
    std::string Readable(const std::string& text) const;

    const LabelLayout& layout_;
    std::vector<bool> placeholderTold_;  // by object
    std::vector<bool> codePageTold_;     // by object: a text of its template
    std::int64_t firstLine_ = 0;         // the first record's line and field count
    std::size_t firstCount_ = 0;
};

}  // namespace quern
