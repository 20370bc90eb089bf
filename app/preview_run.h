// A job run whose bytes also (or only) go to the preview.
#pragma once

#include <memory>

#include "app/job_runner.h"
#include "interpreter/preview_state.h"
#include "pictures/job_file_preview.h"
#include "platform/printsystem.h"

namespace quern {

// Where the layout's labels lie on the picture the printer draws. For printers that take every
// label at the right of their print width, widthDots is the whole print width and the label
// starts horizontalOffsetDots in.
PreviewGeometry LabelGeometry(const LabelLayout& label);

// Runs the job into the preview folder. The bytes also go to `output` when one is given;
// otherwise, when `queues` is given, to the layout's queue; otherwise nowhere.
void RunPreviewedJob(JobRunner& job, const PreviewRequest& request, std::unique_ptr<JobSink> output,
                     PrintSystem* queues);

}  // namespace quern
