/*
 * Runs a job while drawing the labels its bytes produce. The job writes to a sink that feeds each
 * block to the preview interpreter and then to the real sink, if there is one. For a job that goes
 * to a queue, the print system itself is wrapped, so that the sink it opens is wrapped too. The
 * wrappers hold the interpreter by reference and the interpreter draws into the folder, so both
 * must outlive the run.
 */
#include "app/preview_run.h"

#include <algorithm>

#include "interpreter/interpreter.h"
#include "pictures/contact_sheet.h"
#include "platform/cores.h"
#include "platform/files.h"

namespace quern {

namespace {

// Passes the job's bytes to the preview and, when there is one, on to the real sink.
class PreviewSink final : public JobSink {
  public:
    PreviewSink(PreviewInterpreter& preview, std::unique_ptr<JobSink> next)
        : preview_(preview), next_(std::move(next)) {}
    // The preview comes first, so if it throws, the block does not reach the next sink.
    void Write(std::string_view bytes) override {
        preview_.Feed(bytes);
        if (next_)
            next_->Write(bytes);
    }
    void Finish() override {
        preview_.Finish();
        if (next_)
            next_->Finish();
    }
    // 0 when the bytes go to the preview alone.
    int JobId() const override { return next_ ? next_->JobId() : 0; }

  private:
    PreviewInterpreter& preview_;
    std::unique_ptr<JobSink> next_;
};

// The queues of the machine, whose jobs are also previewed.
class PreviewingQueues final : public PrintSystem {
  public:
    PreviewingQueues(PrintSystem& queues, PreviewInterpreter& preview)
        : queues_(queues), preview_(preview) {}
    std::vector<std::string> PrinterNames() override { return queues_.PrinterNames(); }
    std::optional<int> ResolutionDpi(const std::string& printer) override {
        return queues_.ResolutionDpi(printer);
    }
    std::string DefaultPrinter() override { return queues_.DefaultPrinter(); }
    std::unique_ptr<JobSink> StartJob(const std::string& printer,
                                      const std::string& title) override {
        return std::make_unique<PreviewSink>(preview_, queues_.StartJob(printer, title));
    }

  private:
    PrintSystem& queues_;
    PreviewInterpreter& preview_;
};

}  // namespace

PreviewGeometry LabelGeometry(const LabelLayout& label) {
    PreviewGeometry geometry;
    // A negative offset counts as none: -8 gives 0, while 120 stays 120.
    geometry.labelLeft = std::max(label.horizontalOffsetDots, 0);
    geometry.width = label.widthDots;
    geometry.height = label.heightDots;
    geometry.dotsPerMm = label.dotsPerMm;
    return geometry;
}

void RunPreviewedJob(JobRunner& job, const PreviewRequest& request, std::unique_ptr<JobSink> output,
                     PrintSystem* queues) {
    const LabelLayout& label = job.commands.layout;
    const PreviewGeometry geometry = LabelGeometry(label);
    PreviewFolder folder(request.folder, std::string(FileNamePart(job.dataFileName)), false,
                         UsableCores());
    PreviewInterpreter preview(geometry, label.Code(), folder);
    // An output wins over the queues; with neither, the moved pointer is null and the sink feeds
    // the preview alone.
    if (output || queues == nullptr) {
        PreviewSink sink(preview, std::move(output));
        job.Run(sink);
    } else {
        PreviewingQueues previewing(*queues, preview);
        job.RunOnQueue(previewing);
    }
}

}  // namespace quern
