#include "app/verification_report.h"

#include "commands/symbologies.h"

namespace quern {

namespace {

nlohmann::json GradeOf(char grade) {
    return grade != 0 ? nlohmann::json(std::string(1, grade)) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json VerificationLine(const SymbolVerification& v, std::int64_t line, std::int64_t record,
                                const std::string& section) {
    nlohmann::json parameters = nlohmann::json::array();
    for (const VerifiedParameter& p : v.parameters) {
        nlohmann::json j = {
            {"name", p.name},
            {"value", p.value ? nlohmann::json(*p.value) : nlohmann::json(p.text)},
            {"unit", p.unit},
            {"limit", p.limit.empty() ? nlohmann::json(nullptr) : nlohmann::json(p.limit)},
            {"grade", GradeOf(p.grade)},
        };
        if (p.fails)
            j["fails"] = true;
        if (!p.message.empty())
            j["message"] = p.message;
        parameters.push_back(std::move(j));
    }
    const SymbologyRow* row = RowOf(v.symbology);
    return {
        {"type", "verification"},
        {"line", line},
        {"record", record},
        {"section", section},
        {"kind", v.kind},
        {"symbology", row != nullptr ? std::string(row->name) : v.kind},
        {"grade", GradeOf(v.grade)},
        {"box",
         {{"x", v.box.x0},
          {"y", v.box.y0},
          {"width", v.box.x1 - v.box.x0},
          {"height", v.box.y1 - v.box.y0}}},
        {"parameters", std::move(parameters)},
    };
}

std::string GradesText(const std::map<char, std::int64_t>& grades) {
    std::int64_t symbols = 0;
    std::string each;
    for (const auto& [grade, n] : grades) {
        symbols += n;
        each += (each.empty() ? "" : ", ") + (grade != 0 ? std::string(1, grade) : "ungraded") +
                " " + std::to_string(n);
    }
    return "verified: " + std::to_string(symbols) + (symbols == 1 ? " symbol" : " symbols") +
           (each.empty() ? "" : " (" + each + ")");
}

}  // namespace quern
