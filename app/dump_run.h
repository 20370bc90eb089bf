// The job as readable text (--dump, --dump-job).
#pragma once

#include <ostream>
#include <string>

#include "platform/text/codepage.h"

namespace quern {

class JobRunner;

// Builds the job of the layout over job.dataFileName and writes it as text; nothing is
// printed.
void DumpJob(JobRunner& job, std::ostream& out);

struct DumpJobOptions {
    int dpi = 0;  // 0: 203
    CodePage codePage{"CP950"};
    bool force = false;  // dump a file that does not look like a job too
};

// Writes the job file ("-": standard input) as text. A file whose first 64 KiB hold no label
// frame is not a job and is refused before anything is written, unless options.force.
void DumpJobFile(const std::string& fileName, const DumpJobOptions& options, std::ostream& out);

}  // namespace quern
