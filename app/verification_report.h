// The verification's part of the check's report: one JSON line a verified symbol of a label,
// and the symbols verified by grade for the summary.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "check/verification.h"

namespace quern {

// {"type": "verification", "line", "record", "section", "kind", "symbology", "grade", "box",
//  "parameters": [{"name", "value", "unit", "limit", "grade"}, ...]}; a grade that ISO/IEC
// 15416 or 15415 does not give is null, a value not measured a text.
nlohmann::json VerificationLine(const SymbolVerification& v, std::int64_t line, std::int64_t record,
                                const std::string& section);

// "verified: N symbols (A n, B n, ...)" for the summary.
std::string GradesText(const std::map<char, std::int64_t>& grades);

}  // namespace quern
