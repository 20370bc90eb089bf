// What the service asks of the engine: a job built from a layout and data, checked, drawn one
// label at a time, or sent to a printer, and a printer's state. The service never builds a
// job itself; the program gives it these runs (app/service_runs.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "printers/destination.h"

namespace quern {

// The options of a job, as a client gave them (unchecked until BadOption says yes).
struct JobRunOptions {
    std::string dataFormat = "text";  // "text" or "jsonl"
    bool header = false;
    bool check = false;
    std::int64_t copies = 1;
    std::string recordsRange;        // empty: every record
    std::string now;                 // YYYY-MM-DDTHH:MM:SS; empty: when the job runs
    std::string codePage = "CP950";  // of the layout, the data and every text (--codepage)
};

struct JobInput {
    std::string layoutPath;  // the layout file
    std::string data;        // the data file's bytes
    JobRunOptions options;
    std::string title;  // the job's name at the printer
};

struct CheckOutcome {
    std::int64_t labels = 0;
    std::int64_t findingCount = 0;
    std::string findings = "[]";  // JSON array: {"code", "message", "line", "section", ...}
};

struct SendOutcome {
    std::int64_t labels = 0;
    std::string printerJobId;  // the destination's id of the job; empty: none
};

// Told the labels done so far while a job is sent; false stops the job (a cancel).
using SendProgress = std::function<bool(std::int64_t labelsDone)>;

class ServiceRuns {
  public:
    virtual ~ServiceRuns() = default;

    // The name of the first option the runs refuse ("data_format", "copies", "records_range",
    // "now", "codepage"); none when all are fine.
    virtual std::optional<std::string> BadOption(const JobRunOptions& options) = 0;
    // TEXT (UTF-8, as JSON brings it) as the bytes of a data file in CODEPAGE. Raises Q921
    // (field "data") when the code page lacks one of its characters.
    virtual std::string EncodeData(const std::string& text, const std::string& codePage) = 0;
    // Loads the layout; raises as a job run does when it cannot.
    virtual void LoadLayout(const std::string& layoutPath) = 0;
    // The job's labels: one a record chosen, times the copies. Raises as the job run does.
    virtual std::int64_t CountLabels(const JobInput& input) = 0;
    // Builds, draws and checks every label; nothing is sent.
    virtual CheckOutcome Check(const JobInput& input) = 0;
    // The picture of label NUMBER (1-based) as PNG bytes; none beyond the job's labels.
    virtual std::optional<std::string> LabelPng(const JobInput& input, std::int64_t number) = 0;
    // Sends the job to DESTINATION (a queue, a destination URI or file:PATH), with the bytes
    // `quern -o FILE` writes for the same job. Raises when it fails; when PROGRESS says stop,
    // the job is broken off and Send raises Q938.
    virtual SendOutcome Send(const JobInput& input, const std::string& destination,
                             const SendProgress& progress) = 0;
    // The printer's state; none when it has no way to tell. Raises when asking fails.
    virtual std::optional<PrinterStatus> Status(const std::string& destination) = 0;
};

}  // namespace quern
