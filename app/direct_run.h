// A job sent to printers named by destination URIs or queue names, one after the other as a
// pool until one takes it; a printer's status; and the wait for a job's end.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error.h"

namespace quern {

class JobRunner;
class PrintSystem;

// Exit statuses beyond 0, 1 and 2.
inline constexpr int kExitNotReady = 4;
inline constexpr int kExitJobFailed = 5;
inline constexpr int kExitWaitTimedOut = 6;

// An error that ends the program with an exit status of its own.
class StatusError : public QuernError {
  public:
    StatusError(Message message, int status) : QuernError(std::move(message)), status_(status) {}
    int Status() const { return status_; }

  private:
    int status_;
};

// What the command line asks of printers reached directly.
struct DirectRequest {
    // -o URI[,URI...] or -P with a URI or a list: URIs and queue names, in the order given.
    std::vector<std::string> destinations;
    // The list came from -o: it is the run's output, as a file would be (a check prints to
    // it when clean without --print).
    bool fromOutput = false;
    std::chrono::milliseconds timeout{30000};       // --timeout
    std::optional<std::chrono::milliseconds> wait;  // --wait[=S]
    bool requireReady = false;                      // --require-ready
    bool failoverAfterError = false;                // --failover-after-error
    std::string status;                             // --status DEST

    // Whether the job goes through RunOnDestinations rather than the queue as before.
    bool Asked() const { return !destinations.empty() || wait || requireReady; }
};

// Runs the job on the first destination that is reachable and ready (a queue name through
// QUEUES), hands SAY the line said on success (which took it, without "quern: "), and waits
// for its end when asked. Returns the exit status; raises when no destination took the job.
int RunOnDestinations(JobRunner& job, const DirectRequest& request,
                      const std::vector<std::string>& destinations, PrintSystem* queues,
                      const std::function<void(const std::string&)>& say);

// --status: the state and conditions of request.status on OUT; 0 when ready, 4 when not.
int ShowPrinterStatus(const DirectRequest& request, std::ostream& out);

}  // namespace quern
