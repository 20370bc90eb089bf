// The service's runs (service/service_runs.h) on the engine: the job runner, the check, the
// preview of a label and the printers reached directly or through a queue.
#pragma once

#include <memory>

#include "service/service_runs.h"

namespace quern {

std::unique_ptr<ServiceRuns> MakeServiceRuns();

}  // namespace quern
