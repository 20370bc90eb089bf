/*
 * Converts between what the store keeps as text or numbers and what the API speaks. Times go out
 * through Rfc3339 and come in through ParseRfc3339, both counting milliseconds since 1970 in UTC.
 * JobJson assembles a whole job and takes its error from ErrorJson, which reads back what
 * StoredErrorText wrote; OptionsText and OptionsOf are the same kind of pair for an order's
 * options. Kept JSON is read through ParsedOr, so text that does not parse gives a fallback
 * instead of an exception.
 */
#include "service/service_jobs.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "fields/numtext.h"
#include "virtual_printer/job_store.h"

namespace quern {

namespace {

// Valid JSON of another type than the fallback's comes back as it is, so callers still check the
// type.
nlohmann::json ParsedOr(const std::string& text, nlohmann::json fallback) {
    if (text.empty())
        return fallback;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_discarded() ? fallback : j;
}

// Zero or less means no time, so it is given as null and not as a date in 1970.
nlohmann::json TimeOrNull(std::int64_t millis) {
    return millis > 0 ? nlohmann::json(Rfc3339(millis)) : nlohmann::json(nullptr);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of a year. For 1970-01-01 y
    // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2 ? 1 : 0;
    // Division cuts toward zero, so a negative y is shifted first to round down: -1 belongs to era
    // -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Takes digits alone, no sign or blank, and checks the length before reading. VALUE counts only
// when the result is true.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Rfc3339(std::int64_t millis) {
    // 86400500 splits into 86400 seconds and 500 milliseconds, which gives
    // "1970-01-02T00:00:00.500Z".
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

std::optional<std::int64_t> ParseRfc3339(std::string_view t) {
    int year, month, day, hour, minute, second;
    // The length check stands before the first direct index. 20 is the shortest full form, with
    // "Z" as its zone, so t[19] can be read below as well.
    if (!Digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !Digits(t, 5, 2, month) ||
        t[7] != '-' || !Digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
        !Digits(t, 11, 2, hour) || t[13] != ':' || !Digits(t, 14, 2, minute) || t[16] != ':' ||
        !Digits(t, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds; it counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t millis = 0;
    if (t[at] == '.') {
        ++at;
        int scale = 100;
        const std::size_t start = at;
        // ".5" gives 500. In ".2509" the scale has fallen to 0 by the fourth digit, so the result
        // is 250, cut and not rounded.
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            millis += (t[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    std::int64_t offset = 0;
    if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
        ++at;
    } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
        int oh, om;
        if (!Digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' ||
            !Digits(t, at + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // "+01:00" gives 3600000, which is taken off at the end: 10:00 at that offset is 09:00
        // UTC.
        offset = (oh * 60 + om) * 60000 * (t[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        // A time without a zone is refused, since it does not name one moment.
        return std::nullopt;
    }
    if (at != t.size())
        return std::nullopt;
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return ((days * 24 + hour) * 60 + minute) * 60000 + std::int64_t{second} * 1000 + millis -
           offset;
}

std::string StoredErrorText(const Message& error) {
    // The replace handler swaps bytes that are not UTF-8 for U+FFFD, where dump() would otherwise
    // throw.
    return nlohmann::json{
        {"code", std::string(error.Code())}, {"message", error.Text()}, {"parts", PartsJson(error)}}
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json ErrorJson(const std::string& stored, Language language) {
    const nlohmann::json kept = ParsedOr(stored, nullptr);
    if (!kept.is_object())
        return nullptr;
    nlohmann::json error = {{"code", kept.value("code", nlohmann::json(""))},
                            {"message", kept.value("message", nlohmann::json(""))}};
    // The text made from the parts wins; when StoredMessage gives nothing, the kept text stays.
    if (kept.contains("parts") && error["code"].is_string()) {
        if (const auto message = StoredMessage(error["code"].get<std::string>(), kept["parts"]))
            error["message"] = message->Text(language, ProcessCatalogue());
    }
    return error;
}

nlohmann::json JobJson(const ServiceJob& job, Language language) {
    nlohmann::json j = {
        {"id", job.id},
        {"state", std::string(StateName(job.state))},
        {"layout", job.order.layout},
        {"printer", job.order.printer},
        {"labels", job.labels},
        {"labels_done", job.labelsDone},
        {"findings", ParsedOr(job.findings, nlohmann::json::array())},
        {"error", ErrorJson(job.error, language)},
        {"printer_job_id",
         job.printerJobId.empty() ? nlohmann::json(nullptr) : nlohmann::json(job.printerJobId)},
        {"reprint_of",
         job.order.reprintOf > 0 ? nlohmann::json(job.order.reprintOf) : nlohmann::json(nullptr)},
        {"cancel_requested", job.cancelRequested},
        {"created_at", TimeOrNull(job.createdAt)},
        {"started_at", TimeOrNull(job.startedAt)},
        {"finished_at", TimeOrNull(job.finishedAt)},
    };
    // Findings that parse to something else than an array become an empty one, so a client can
    // loop over them unchecked.
    if (!j["findings"].is_array())
        j["findings"] = nlohmann::json::array();
    return j;
}

std::string OptionsText(const JobRunOptions& o) {
    return nlohmann::json{{"data_format", o.dataFormat},
                          {"header", o.header},
                          {"check", o.check},
                          {"copies", o.copies},
                          {"records_range", o.recordsRange},
                          {"now", o.now},
                          {"codepage", o.codePage}}
        .dump();
}

JobRunOptions OptionsOf(const std::string& text) {
    // A member missing from the text keeps the default of JobRunOptions.
    JobRunOptions o;
    const nlohmann::json j = ParsedOr(text, nlohmann::json::object());
    if (!j.is_object())
        return o;
    o.dataFormat = j.value("data_format", o.dataFormat);
    o.header = j.value("header", o.header);
    o.check = j.value("check", o.check);
    o.copies = j.value("copies", o.copies);
    o.recordsRange = j.value("records_range", o.recordsRange);
    o.now = j.value("now", o.now);
    o.codePage = j.value("codepage", o.codePage);
    return o;
}

std::string Fingerprint(std::string_view bytes) {
    // Two FNV-1a sums of 64 bits from different starts: a request told apart from another by
    // accident, not a secret.
    std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
    for (const char c : bytes) {
        // The cast makes the digest independent of whether char is signed on the platform.
        a = (a ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        b = (b ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        b ^= b >> 29;
    }
    char text[40];
    // The zero padding keeps the length at 32 digits even when a sum starts with zeros.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}

}  // namespace quern
