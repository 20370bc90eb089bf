// The preflight check: every label of the job is built as for printing, drawn as the printer
// draws it and checked; nothing is printed. One line a finding goes to `out`, in label order,
// and a summary after them.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace quern {

class TKiroGIN;
class TKiroObject;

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

// The commands of one object for one record, as the label body holds them: the check builds
// a label object by object to know which section drew what.
std::string ObjectCommands(const TKiroGIN& gin, const TKiroObject& object, std::string_view record);

// Checks the job of the layout over gin.DataFileName.
CheckTotals CheckJob(const TKiroGIN& gin, const CheckOptions& options, std::ostream& out);

}  // namespace quern
