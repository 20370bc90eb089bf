/*
 * Turns verification results into a JSON object per symbol, a short text counting the grades, and
 * an HTML section on the worst symbols. A grade is one character, with 0 where there is none; JSON
 * shows that as null and the texts as a message. Add builds the list as symbols arrive, worst
 * first and with like ones merged. Html renders it beside grade counts that the caller passes in,
 * since the list is of limited length and cannot supply them.
 */
#include "app/verification_report.h"

#include <algorithm>
#include <cstdio>

#include "commands/symbologies.h"
#include "fields/numtext.h"
#include "pictures/contact_sheet.h"
#include "platform/message.h"

namespace quern {

namespace {

nlohmann::json GradeOf(char grade) {
    return grade != 0 ? nlohmann::json(std::string(1, grade)) : nlohmann::json(nullptr);
}

std::string SymbologyName(const SymbolVerification& v) {
    const SymbologyRow* row = RowOf(v.symbology);
    return row != nullptr ? std::string(row->name) : v.kind;
}

std::string GradeText(char grade) {
    return grade != 0 ? std::string(1, grade) : Message("sheet-verify-ungraded").Text();
}

// A measured value as the sheet shows it: at most three decimals, no trailing zeros.
std::string ValueText(const VerifiedParameter& p) {
    if (!p.value)
        return p.text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", *p.value);
    std::string text = buffer;
    // The decimal point stops the stripping, so zeros of whole numbers stay: 100.000 becomes 100.
    // and then 100, while 1.250 becomes 1.25. A small negative such as -0.0004 prints as -0.000
    // and ends as 0.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.'))
        text.pop_back();
    return text == "-0" ? "0" : text;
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
        // This key and the message appear only when they apply; a missing limit or grade is
        // written as null instead.
        if (p.fails)
            j["fails"] = true;
        if (!p.message.empty())
            j["message"] = p.message;
        parameters.push_back(std::move(j));
    }
    return {
        {"type", "verification"},
        {"line", line},
        {"record", record},
        {"section", section},
        {"kind", v.kind},
        {"symbology", SymbologyName(v)},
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
    // The map runs in character order, so ungraded symbols (0) come first: 2 ungraded, 3 of A and
    // 1 of F make 6 symbols, listed in that order.
    for (const auto& [grade, n] : grades) {
        symbols += n;
        each += (each.empty() ? "" : ", ") + GradeText(grade) + " " + std::to_string(n);
    }
    return Message(symbols == 1 ? MessageId("verify-summary-one") : MessageId("verify-summary"),
                   {{"symbols", static_cast<long long>(symbols)},
                    {"grades", each.empty() ? "" : " (" + each + ")"}})
        .Text();
}

void WorstSymbols::Add(const SymbolVerification& v, std::int64_t number, std::int64_t line,
                       const std::string& section) {
    Entry entry;
    // Lower is worse: F gives 0, D 1, C 2, B 3, A 4 and no grade 5, so ungraded symbols rank as
    // the least bad.
    entry.rank = v.grade == 0 ? 5 : v.grade >= 'F' ? 0 : 'E' - std::clamp(v.grade, 'A', 'D');
    entry.number = number;
    entry.line = line;
    std::string failing;
    for (const VerifiedParameter& p : v.parameters) {
        if (!p.fails)
            continue;
        ++entry.fails;
        const std::string value = ValueText(p) + (p.unit.empty() ? "" : " " + p.unit);
        // Each piece is escaped on its own because the text carries code tags; escaping it again
        // as a whole would show them as text.
        failing += std::string(failing.empty() ? "" : ", ") + "<code>" + HtmlEscape(p.name) +
                   "</code> " + HtmlEscape(value) +
                   (p.limit.empty() ? "" : " (" + HtmlEscape(p.limit) + ")");
    }
    entry.html = HtmlEscape(Message("sheet-verify-symbol", {{"section", section},
                                                            {"symbology", SymbologyName(v)},
                                                            {"grade", GradeText(v.grade)}})
                                .Text()) +
                 ": " +
                 (failing.empty() ? HtmlEscape(Message("sheet-verify-clean").Text()) : failing);
    // Symbols merge when section, kind, grade and the failing values as shown agree: 0.1231 and
    // 0.1234 both read 0.123. Number and line are not part of the key, so an entry keeps those of
    // its first symbol.
    entry.key = section + '\0' + v.kind + '\0' + std::string(1, v.grade) + '\0' + failing;
    for (Entry& e : entries_) {
        if (e.key == entry.key) {
            ++e.more;
            return;
        }
    }
    // Worse than an entry: lower grade, or as low with more below their limits. An entry
    // that is not worse than the last of a full list never gets in, so every entry's count
    // is whole.
    const auto worse = [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.fails > b.fails;
    };
    if (entries_.size() == kShown) {
        // The list is sorted, so its last entry is the least bad and the one to give way.
        if (!worse(entry, entries_.back()))
            return;
        entries_.pop_back();
    }
    // upper_bound keeps equally bad entries in order of arrival. It may read the entry here
    // because std::move is only a cast; the contents move once insert runs.
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), entry, worse),
                    std::move(entry));
}

std::string WorstSymbols::Html(const std::map<char, std::int64_t>& grades) const {
    std::int64_t symbols = 0;
    std::string each;
    for (const auto& [grade, n] : grades) {
        symbols += n;
        each += (each.empty() ? "" : ", ") + GradeText(grade) + " " + IntText(n);
    }
    std::string html =
        "<section class=\"verified\"><h3>" + HtmlEscape(Message("sheet-verify-title").Text()) +
        "</h3>\n<p>" +
        HtmlEscape(
            Message("sheet-verify-grades", {{"symbols", symbols}, {"grades", each}}).Text()) +
        "</p>\n";
    if (entries_.empty())
        return html + "</section>\n";
    html += "<p>" + HtmlEscape(Message("sheet-verify-worst").Text()) + "</p>\n<ol class=\"worst\">";
    for (const Entry& e : entries_) {
        const std::string n = IntText(e.number);
        // Add has already escaped e.html, which holds markup, so it goes in as it is.
        html += "<li><a href=\"#label-" + n + "\">" +
                HtmlEscape(Message("sheet-check-link", {{"number", n}, {"line", e.line}}).Text()) +
                "</a> " + e.html;
        // The count leaves out the entry's first symbol: three alike show 2.
        if (e.more > 0)
            html += "; " + HtmlEscape(Message("sheet-verify-same", {{"count", e.more}}).Text());
        html += "</li>\n";
    }
    return html + "</ol></section>\n";
}

}  // namespace quern
