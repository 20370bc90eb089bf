// A label object: one object section of the layout (a text, a barcode, a line, ...), loaded
// once from its section and asked for its commands for every record. Each kind lives in its
// own file pair under objects/ and has one row in the table of kinds
// (objects/object_kinds.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/value_template.h"
#include "objects/section_reader.h"
#include "platform/error.h"

namespace quern {

class JobContext;
class LabelProgram;

// The direction code sent with an object's commands. Some kinds write it in the layout in
// degrees, others as the code itself; both end here as the code.
struct Rotation {
    std::int32_t code = 0;

    // 90, 180 and 270 become 1, 2 and 3; every other value passes unchanged.
    static Rotation FromDegrees(std::int32_t degrees);
    static Rotation FromCode(std::int32_t code) { return Rotation{code}; }
    // A quarter, half or three-quarter turn (codes 1 to 3).
    bool IsTurned() const { return code >= 1 && code <= 3; }
};

// What a kind adds to an object's position in dots when its commands send it (the
// horizontal one already counts 1 from the rule that makes it).
struct PositionAdds {
    std::int32_t h = 0;
    std::int32_t v = 0;
};

// Command text that is the same on every label (position, direction, sizes, fixed
// parameters), worked out once before a job's first label. When working it out fails (a
// position beyond what can be sent), the error is kept and raised where a label first needs
// the text, so that it names that record and section as it would have without the preparing.
class PreparedCommands {
  public:
    // Runs build(text) on a cleared text; keeps the error it raises instead of raising it.
    template <typename Build>
    void Prepare(Build&& build) {
        text_.clear();
        error_.reset();
        try {
            build(text_);
        } catch (const QuernError& e) {
            error_ = e.message();
        }
    }
    // Whether the text was worked out (Text raises nothing).
    bool Ready() const { return !error_; }
    // The text; raises the kept error when it could not be worked out.
    const std::string& Text() const {
        if (error_) [[unlikely]]
            throw QuernError(*error_);
        return text_;
    }

  private:
    std::string text_;
    std::optional<Message> error_;
};

class LabelObject {
  public:
    using TableBase = LabelObject;  // what the table of kinds makes (objects/table_maker.h)

    LabelObject() = default;
    virtual ~LabelObject() = default;
    LabelObject(const LabelObject&) = delete;
    LabelObject& operator=(const LabelObject&) = delete;

    std::string name;  // the section the object was loaded from
    double horizontalMm = 0.0;
    double verticalMm = 0.0;
    Rotation rotation;
    PositionAdds positionAdds;  // its kind's, set when the object is made

    // Reads the object's keys from its section.
    virtual void Load(const SectionReader& section) = 0;
    // Works out what the object sends the same on every label, before the first label of a
    // job (the layout is loaded then: resolution and offsets are known).
    virtual void Prepare(const JobContext& job) { (void)job; }
    // Appends the object's commands for one record; nothing when the object prints nothing on
    // this label.
    virtual void AppendCommands(const JobContext& job, std::string_view record,
                                std::string& out) const = 0;
    // After Prepare, for a layout of fixed-length records: adds to PROGRAM the steps that make
    // the object's commands for every record the program does not refuse. False when the
    // object cannot be made into steps (nothing is added then; every label is built the
    // general way).
    virtual bool Compile(LabelProgram& program) const {
        (void)program;
        return false;
    }

  protected:
    // Reads "Horizontal" and "Vertical" (defaults in millimetres).
    void LoadPosition(const SectionReader& section, double defMm = 0.0);
};

// The objects of a layout, in the order of their sections.
class ObjectList {
  public:
    std::int32_t Add(std::unique_ptr<LabelObject> object);
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // Raises the list-index error outside the list.
    LabelObject& Items(std::int32_t index) const;
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<std::unique_ptr<LabelObject>> items_;
};

}  // namespace quern
