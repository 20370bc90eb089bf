// The verification's part of the check's report: one JSON line a verified symbol of a label,
// and the symbols verified by grade for the summary.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/verification.h"

namespace quern {

// {"type": "verification", "line", "record", "section", "kind", "symbology", "grade", "box",
//  "parameters": [{"name", "value", "unit", "limit", "grade"}, ...]}; a grade that ISO/IEC
// 15416 or 15415 does not give is null, a value not measured a text.
nlohmann::json VerificationLine(const SymbolVerification& v, std::int64_t line, std::int64_t record,
                                const std::string& section);

// "verified: N symbols (A n, B n, ...)" for the summary.
std::string GradesText(const std::map<char, std::int64_t>& grades);

// The lowest-graded symbols of a check, for the top of its contact sheet: at most kShown, the
// lowest grade first and, among those of a grade, the one with more parameters below their
// limits. Symbols of the same section, grade and failing values are one entry, which links to
// its first label and counts the others.
class WorstSymbols {
  public:
    static constexpr std::size_t kShown = 10;

    void Add(const SymbolVerification& v, std::int64_t number, std::int64_t line,
             const std::string& section);
    // The sheet's part (HTML, in the process's language): the grades counted, then the entries.
    std::string Html(const std::map<char, std::int64_t>& grades) const;

  private:
    struct Entry {
        int rank = 0;   // 0 for F up to 4 for A, 5 when ungraded
        int fails = 0;  // parameters below their limits
        std::int64_t number = 0, line = 0;
        std::int64_t more = 0;  // further labels with the same entry
        std::string key;        // section, kind, grade and failing values
        std::string html;       // all of the entry but its link and the count
    };
    std::vector<Entry> entries_;  // the worst first
};

}  // namespace quern
