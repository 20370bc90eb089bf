// Previews of whole jobs: what a preview is asked for, and job files rendered as they stand.
// (A job run whose bytes also go to the preview is app/preview_run.h.)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interpreter/interpreter.h"
#include "platform/printsystem.h"
#include "platform/text/codepage.h"

namespace quern {

struct PreviewRequest {
    std::string folder;   // where the pictures and index.html go
    std::string jobFile;  // a job file to render (instead of running a layout)
    // For job files that do not set the label size themselves: millimetres and resolution.
    double labelWidthMm = 100;
    double labelHeightMm = 60;
    // Whether --label-size gave them; otherwise a label of a job that does not set its size is
    // as large as what it draws, rounded up to whole millimetres.
    bool labelSizeGiven = false;
    int dpi = 0;  // 0: 203
    CodePage codePage{"CP950"};
};

// "WIDTHxHEIGHT" in millimetres, e.g. "100x60"; nullopt when it does not read.
std::optional<std::pair<double, double>> ParseLabelSize(std::string_view text);

// The picture's frame for jobs that do not set the label size themselves.
PreviewGeometry JobFileGeometry(const PreviewRequest& request);

// Renders the job file of the request into its folder.
void PreviewJobFile(const PreviewRequest& request);

// A job file read as it comes, piece by piece: a file, a device, a FIFO, or standard input.
class JobFileReader {
  public:
    // Opens PATH ("-": standard input); raises "job file not found" when there is none.
    explicit JobFileReader(std::string path);
    ~JobFileReader();
    JobFileReader(const JobFileReader&) = delete;
    JobFileReader& operator=(const JobFileReader&) = delete;
    // The next piece, valid until the next call; false at the end. More than kMaxJobFileBytes
    // in all stops the run with the size message. A signal that asks the run to stop ends it
    // after the read it interrupts or completes, so that an endless stream stops as promptly
    // as a file.
    bool Next(std::string_view& piece);

  private:
    std::string path_;
    int fd_ = -1;
    std::string buffer_;
    std::int64_t total_ = 0;
};

}  // namespace quern
