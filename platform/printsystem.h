// Where a job's bytes go: a print queue, a file, a device or standard output.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

// One raw job. Every Write reaches the target byte for byte, in order; a failed write raises.
// A sink destroyed without Finish cancels its job: nothing of a failed run is printed, and a
// regular file is left as it was.
class JobSink {
  public:
    virtual ~JobSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Finish() = 0;
    // The print server's number of the job, once it is started; 0 for a file or device.
    virtual int JobId() const { return 0; }
};

// The print queues of the machine.
class PrintSystem {
  public:
    virtual ~PrintSystem() = default;
    // Queue names ("name/instance" for instances), in the order the system lists them.
    virtual std::vector<std::string> PrinterNames() = 0;
    // The queue's default resolution in dots per inch, when it reports one.
    virtual std::optional<int> ResolutionDpi(const std::string& printer) = 0;
    // The system's default queue; empty when there is none.
    virtual std::string DefaultPrinter() { return {}; }
    // Starts a raw job named TITLE (the queue's name when empty) on the queue; raises when the
    // queue refuses it.
    virtual std::unique_ptr<JobSink> StartJob(const std::string& printer,
                                              const std::string& title) = 0;
};

// Raises the message for a queue that is not among NAMES, which it lists.
[[noreturn]] void ThrowPrinterNotFound(const std::string& printer,
                                       const std::vector<std::string>& names);

// The print queues of CUPS. Connecting, each request and each write give up with a message
// that says which, after `patience` without progress (a slow but healthy server never comes
// near the default).
inline constexpr std::chrono::milliseconds kCupsPatience{30000};
std::unique_ptr<PrintSystem> MakeCupsPrintSystem(
    std::chrono::milliseconds patience = kCupsPatience);

// PATH is a file (written whole or not at all), a device, or "-" for standard output.
std::unique_ptr<JobSink> OpenOutputSink(const std::string& path);

}  // namespace quern
