// Previews of whole jobs: what a preview is asked for, and job files rendered as they stand.
// (A job run whose bytes also go to the preview is app/previewed_job.h.)
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/printsystem.h"
#include "preview/interpreter.h"

namespace quern {

struct PreviewRequest {
    std::string folder;   // where the pictures and index.html go
    std::string jobFile;  // a job file to render (instead of running a layout)
    // For job files that do not set the label size themselves: millimetres and resolution.
    double labelWidthMm = 100;
    double labelHeightMm = 60;
    int dpi = 0;  // 0: 203
    CodePage codePage{"CP950"};
};

// "WIDTHxHEIGHT" in millimetres, e.g. "100x60"; nullopt when it does not read.
std::optional<std::pair<double, double>> ParseLabelSize(std::string_view text);

// The picture's frame for jobs that do not set the label size themselves.
PreviewGeometry JobFileGeometry(const PreviewRequest& request);

// Renders the job file of the request into its folder.
void PreviewJobFile(const PreviewRequest& request);

}  // namespace quern
