// The label command builder: the job header and, for each record, the label body (ESC "A"
// and the commands of every object). It owns the layout and the job's render cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layout/label_layout.h"
#include "objects/job_context.h"
#include "objects/label_program.h"
#include "objects/render_cache.h"

namespace quern {

// Told, as a label body is built, which bytes of it each object appends.
class LabelBodyObserver {
  public:
    virtual ~LabelBodyObserver() = default;
    // Object INDEX of the layout is about to append its commands at OFFSET of the output.
    virtual void ObjectBegins(std::size_t index, const LabelObject& object, std::size_t offset) = 0;
    // It has appended them, up to OFFSET. Not told when the object raises an error.
    virtual void ObjectEnds(std::size_t index, std::size_t offset) = 0;
};

class LabelCommandBuilder {
  public:
    explicit LabelCommandBuilder(LabelEnvironment env) : layout(std::move(env)) {}

    LabelLayout layout;

    // Job header, once before the first label: the model settings blocks, then the common
    // settings.
    std::string JobHeader() const;

    // Appends ESC "A" and the commands of every object to out, telling the observer (when
    // given) where each object's commands begin and end.
    void AppendLabelBody(std::string_view record, std::string& out,
                         LabelBodyObserver* observer = nullptr);
    std::string LabelBody(std::string_view record);
    // The commands of one object for one record.
    std::string ObjectCommands(const LabelObject& object, std::string_view record);

    // What the objects' generators use, made once for a load of the layout and the record
    // items in use; before the first label of a load of the layout, the objects work out their
    // constant commands with it. Valid until the layout is loaded again or UseRecordItems.
    const JobContext& Context();

    // What the templates' items read for the labels built from now on (the caller keeps it
    // and updates it for each record); none: no names, index and line 0.
    void UseRecordItems(const RecordItems* items) { recordItems_ = items; }

    // The label body of AppendLabelBody as a program, made once for a load of the layout;
    // none for records that are not fixed-length, while a check keeps notes of the values it
    // draws, or when an object cannot be made into steps. A label the program refuses is
    // built by AppendLabelBody.
    const LabelProgram* Program();

  private:
    void AppendCommonHeader(std::string& out) const;

    RenderCache cache_;
    std::uint64_t preparedLoad_ = 0;  // the load of the layout the objects are prepared for
    const RecordItems* recordItems_ = nullptr;
    std::optional<JobContext> job_;        // for preparedLoad_ and recordItems_
    std::optional<LabelProgram> program_;  // none: the body cannot be made into steps
    std::uint64_t programLoad_ = 0;        // the load of the layout program_ is made for
};

}  // namespace quern
