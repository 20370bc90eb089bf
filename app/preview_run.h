// A job run whose bytes also (or only) go to the preview.
#pragma once

#include <memory>

#include "app/job_runner.h"
#include "pictures/job_file_preview.h"
#include "platform/printsystem.h"

namespace quern {

// Runs the job into the preview folder. The bytes also go to `output` when one is given;
// otherwise, when `queues` is given, to the layout's queue; otherwise nowhere.
void RunPreviewedJob(JobRunner& job, const PreviewRequest& request, std::unique_ptr<JobSink> output,
                     PrintSystem* queues);

}  // namespace quern
