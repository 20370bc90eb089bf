// The service's runs (service/service_runs.h) on the engine: the job runner, the check, the
// preview of a label and the printers reached directly or through a queue.
#pragma once

#include <memory>

#include "service/service_runs.h"

namespace quern {

struct ModeRuns;

// The check and the pictures come from MODES (the modes module's table, or the same
// functions linked in), which outlives the runs.
std::unique_ptr<ServiceRuns> MakeServiceRuns(const ModeRuns& modes);

}  // namespace quern
