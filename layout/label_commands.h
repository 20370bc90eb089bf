// The label command builder: the job header and, for each record, the label body (ESC "A"
// and the commands of every object). It owns the layout and the job's render cache.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layout/job_context.h"
#include "layout/label_layout.h"
#include "layout/render_cache.h"

namespace quern {

class LabelCommandBuilder {
  public:
    explicit LabelCommandBuilder(LabelEnvironment env) : layout(std::move(env)) {}

    LabelLayout layout;

    // Job header, once before the first label: the model settings blocks, then the common
    // settings.
    std::string JobHeader() const;

    // Appends ESC "A" and the commands of every object to out. While an object's generator
    // runs, *current (when given) points to that object, so that an error can name it.
    void AppendLabelBody(std::string_view record, std::string& out,
                         const LabelObject** current = nullptr);
    std::string LabelBody(std::string_view record);
    // The commands of one object for one record.
    std::string ObjectCommands(const LabelObject& object, std::string_view record);

    // What the objects' generators use; before the first label of a load of the layout, the
    // objects work out their constant commands with it.
    JobContext Context();

  private:
    void AppendCommonHeader(std::string& out) const;

    RenderCache cache_;
    std::uint64_t preparedLoad_ = 0;  // the load of the layout the objects are prepared for
};

}  // namespace quern
