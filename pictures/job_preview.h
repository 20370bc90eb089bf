// The preview of a job file or of a job that arrives: a job that sets its label size is drawn
// at that size, as the preview of the run that wrote it draws it; a job that does not is drawn
// at the size the request gives, or, when it gives none, each label as large as what it
// draws, rounded up to whole millimetres (the sheet and the legends say so).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/interpreter.h"
#include "pictures/job_file_preview.h"

namespace quern {

class JobPreview {
  public:
    // A label read ahead holds at most this many bytes; past it the rest of the job is drawn
    // at the request's size.
    static constexpr std::size_t kMaxHeldBytes = std::size_t{16} << 20;

    JobPreview(const PreviewRequest& request, PreviewLabelSink& sink);
    JobPreview(const JobPreview&) = delete;
    JobPreview& operator=(const JobPreview&) = delete;

    // Draws resident-font text with FACE, which outlives the preview, as
    // PreviewInterpreter::ShareFace does: the measure and the drawing both.
    void ShareFace(MonoFace& face);

    void Feed(std::string_view bytes);
    void Finish();

  private:
    // Reads the job ahead of the drawing, a label at a time, for the extent of each label.
    class Measure final : public PreviewLabelSink {
      public:
        explicit Measure(double dotsPerMm) : dotsPerMm_(dotsPerMm) {}
        void Label(const PreviewLabel& label) override;
        void Finish(const std::vector<std::string>&) override {}

        std::map<std::int64_t, std::pair<int, int>> sizes;  // by label, not yet drawn
        std::uint64_t measuredTo = 0;  // the bytes before this are of labels measured

      private:
        double dotsPerMm_;
    };

    // Draws what the measure has gone past: every label whose size is known.
    void DrawMeasured();

    PreviewInterpreter drawing_;
    Measure measure_;
    std::optional<PreviewInterpreter> measuring_;  // none once the job has set its size
    std::string pending_;                          // bytes measured, not yet drawn
    std::uint64_t drawn_ = 0;                      // bytes handed to the drawing
};

}  // namespace quern
