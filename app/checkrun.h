// The preflight check: every label of the job is built as for printing, drawn as the printer
// draws it and checked; nothing is printed. One line a finding goes to `out`, in label order,
// and a summary after them.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace quern {

class TKiroGIN;

struct CheckOptions {
    std::string reportPath;  // JSON Lines report; none when empty
    unsigned workers = 0;    // threads that draw and check labels; 0: one per core
};

struct CheckTotals {
    std::int64_t labels = 0;
    std::int64_t labelsWithFindings = 0;
    std::map<std::string, std::int64_t> findings;  // by code
    std::int64_t symbolsDecoded = 0;
    std::int64_t symbolsNotChecked = 0;

    std::int64_t FindingCount() const;
};

// Checks the job of the layout over gin.DataFileName.
CheckTotals CheckJob(const TKiroGIN& gin, const CheckOptions& options, std::ostream& out);

}  // namespace quern
