// The job as readable text (--dump, --dump-job).
#pragma once

#include <ostream>
#include <string>

#include "platform/codepage.h"

namespace quern {

class JobRunner;

// Builds the job of the layout over job.dataFileName and writes it as text; nothing is
// printed.
void DumpJob(JobRunner& job, std::ostream& out);

// Writes the job file as text; dpi 0 counts as 203.
void DumpJobFile(const std::string& fileName, int dpi, const CodePage& codePage, std::ostream& out);

}  // namespace quern
