// The job as readable text (--dump, --dump-job).
#pragma once

#include <ostream>
#include <string>

#include "platform/codepage.h"

namespace quern {

class TKiroGIN;

// Builds the job of the layout over gin.DataFileName and writes it as text; nothing is
// printed.
void DumpJob(TKiroGIN& gin, std::ostream& out);

// Writes the job file as text; dpi 0 counts as 203.
void DumpJobFile(const std::string& fileName, int dpi, const CodePage& codePage, std::ostream& out);

}  // namespace quern
