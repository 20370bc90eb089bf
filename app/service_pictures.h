// The picture of one label of a layout's job, for the print service's previews.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quern {

class JobRunner;

// Builds the job up to label NUMBER (1-based) and draws that label into FOLDER (made, and
// left to the caller); its PNG bytes, or none when the job has fewer labels.
std::optional<std::string> DrawJobLabel(JobRunner& job, std::int64_t number,
                                        const std::string& folder);

}  // namespace quern
