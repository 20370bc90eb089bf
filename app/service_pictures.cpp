/*
 * Draws one label of a job and returns its PNG bytes. The job's bytes pass through a sink into the
 * preview interpreter, which hands its labels to a filter that keeps only the wanted one. Once
 * that label is in the folder, an exception unwinds through the interpreter and the job run, so
 * the labels after it are not built.
 */
#include "app/service_pictures.h"

#include <algorithm>

#include "app/job_runner.h"
#include "app/preview_run.h"
#include "interpreter/interpreter.h"
#include "pictures/contact_sheet.h"
#include "platform/files.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

// Thrown once the label is drawn: the rest of the job need not be built.
struct LabelDrawn {};

// Hands label NUMBER alone to the folder and ends the drawing there.
class OneLabel final : public PreviewLabelSink {
  public:
    OneLabel(PreviewFolder& folder, std::int64_t number) : folder_(folder), number_(number) {}
    void Label(const PreviewLabel& label) override {
        if (label.number != number_)
            return;
        folder_.Label(label);
        // The throw below skips the usual end of the job, so the folder is finished here.
        folder_.Finish({});
        drawn = true;
        throw LabelDrawn{};
    }
    // Reached when the job ends without label NUMBER, as with label 5 of 3: nothing was drawn.
    void Finish(const std::vector<std::string>&) override {}
    bool drawn = false;

  private:
    PreviewFolder& folder_;
    std::int64_t number_;
};

class DrawingSink final : public JobSink {
  public:
    explicit DrawingSink(PreviewInterpreter& preview) : preview_(preview) {}
    void Write(std::string_view bytes) override { preview_.Feed(bytes); }
    void Finish() override { preview_.Finish(); }

  private:
    PreviewInterpreter& preview_;
};

}  // namespace

std::optional<std::string> DrawJobLabel(JobRunner& job, std::int64_t number,
                                        const std::string& folder) {
    // Refused before the folder object exists, so nothing is made for it.
    if (number < 1)
        return std::nullopt;
    const LabelLayout& label = job.commands.layout;
    const PreviewGeometry geometry = LabelGeometry(label);
    PreviewFolder pictures(folder, "label");
    OneLabel one(pictures, number);
    PreviewInterpreter preview(geometry, label.Code(), one);
    DrawingSink sink(preview);
    try {
        job.Run(sink);
    } catch (const LabelDrawn&) {
    }
    if (!one.drawn)
        return std::nullopt;
    return ReadWholeFile(folder + "/" + PreviewFileName(number));
}

}  // namespace quern
