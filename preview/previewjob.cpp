#include "preview/previewjob.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fields/numtext.h"
#include "layout/kirolabel.h"
#include "platform/error.h"
#include "platform/files.h"
#include "preview/contactsheet.h"
#include "preview/interpreter.h"

namespace quern {

namespace {

// Passes the job's bytes to the preview and, when there is one, on to the real sink.
class PreviewSink final : public JobSink {
  public:
    PreviewSink(PreviewInterpreter& preview, std::unique_ptr<JobSink> next)
        : preview_(preview), next_(std::move(next)) {}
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
    std::unique_ptr<JobSink> StartJob(const std::string& printer) override {
        return std::make_unique<PreviewSink>(preview_, queues_.StartJob(printer));
    }

  private:
    PrintSystem& queues_;
    PreviewInterpreter& preview_;
};

}  // namespace

std::optional<std::pair<double, double>> ParseLabelSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto width = ParseRealText(text.substr(0, x));
    const auto height = ParseRealText(text.substr(x + 1));
    if (!width || !height || !(*width > 0) || !(*height > 0) || *width > 1e5 || *height > 1e5)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

PreviewGeometry JobFileGeometry(const PreviewRequest& request) {
    const int dpi = request.dpi > 0 ? request.dpi : 203;
    PreviewGeometry geometry;
    geometry.dotsPerMm = static_cast<int>(dpi / 25.4 + 0.5);
    geometry.width =
        RoundHalfAway(static_cast<long double>(request.labelWidthMm) * geometry.dotsPerMm);
    geometry.height =
        RoundHalfAway(static_cast<long double>(request.labelHeightMm) * geometry.dotsPerMm);
    return geometry;
}

void PreviewJobFile(const PreviewRequest& request) {
    std::FILE* file = std::fopen(request.jobFile.c_str(), "rb");
    if (file == nullptr) {
        if (!FileExists(request.jobFile))
            throw QuernError("找不到工作檔 " + request.jobFile);
        throw QuernError("Cannot open file \"" + request.jobFile + "\". " + std::strerror(errno));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    const PreviewGeometry geometry = JobFileGeometry(request);
    PreviewFolder folder(request.folder, std::string(FileNamePart(request.jobFile)));
    PreviewInterpreter preview(geometry, request.codePage, folder);
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0)
            preview.Feed(std::string_view(buffer.data(), n));
        if (n < buffer.size()) {
            if (std::ferror(file))
                throw QuernError("Read error on \"" + request.jobFile + "\". " +
                                 std::strerror(errno));
            break;
        }
    }
    preview.Finish();
}

void RunPreviewedJob(TKiroGIN& gin, const PreviewRequest& request, std::unique_ptr<JobSink> output,
                     PrintSystem* queues) {
    const TKiroLabel& label = gin.Label;
    PreviewGeometry geometry;
    // For printers that take every label at the right of their print width, WidthDots is the
    // whole print width and the label starts HorizontalOffset dots in.
    geometry.labelLeft = std::max(label.HorizontalOffset, 0);
    geometry.width = label.WidthDots;
    geometry.height = label.HeightDots;
    geometry.dotsPerMm = label.DotsPerMm;
    PreviewFolder folder(request.folder, std::string(FileNamePart(gin.DataFileName)));
    PreviewInterpreter preview(geometry, label.Code(), folder);
    if (output || queues == nullptr) {
        PreviewSink sink(preview, std::move(output));
        gin.Run(sink);
    } else {
        PreviewingQueues previewing(*queues, preview);
        gin.RunOnQueue(previewing);
    }
}

}  // namespace quern
