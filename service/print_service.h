// `quern serve`: the service as a whole. Opens the job store (with SQLite, it locks its state
// folder first and recovers every claim the last run left), starts a worker a printer and
// the HTTP server, and serves until SIGINT or SIGTERM; then it takes no new job, lets the
// jobs printing finish within a grace, and lets go of its claims.
#pragma once

#include <chrono>
#include <string>

#include "service/service_runs.h"
#include "service/service_settings.h"

namespace quern {

// How long the jobs printing at a stop have to end.
inline constexpr std::chrono::milliseconds kStopGrace{10000};

// Serves until a stop signal; raises when it cannot start.
void RunService(const ServiceSettings& settings, ServiceRuns& runs);

// The entry of `quern serve ARGS...` (argv[0] is "serve"): its exit status. Mistakes in the
// settings end it with status 2, other errors with 1, each said on standard error.
int ServeMain(int argc, char** argv, ServiceRuns& runs);

}  // namespace quern
