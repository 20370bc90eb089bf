// The job's output and the check's report must not be one of the run's own inputs: writing
// them would replace it.
#pragma once

#include <string>
#include <vector>

namespace quern {

// Raises when `output` (a path, or "-" for standard output) is a regular file that is one of
// `inputs` (the layout, the data file, and every picture or data file the layout reads), by
// device and inode, so that other names and links of the file count too. Call it before
// anything is written.
void RefuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs);
// The same for the check's report file.
void RefuseReportOverInputs(const std::string& report, const std::vector<std::string>& inputs);

}  // namespace quern
