/*
 * Serves the HTTP API for print jobs, printers, health and metrics. Install hooks the token and
 * Host checks in front of the routes and wraps most routes in Guarded, so that a handler can throw
 * a Refusal at any depth and still answer with a JSON error. Requests that make a job are checked
 * first and meet in Accept, which stores the job and then wakes the printer's worker. Handlers
 * that change a job read it, check its state, and check again what the store returns, because
 * workers may change it in between. Requests share only the count of running previews and the kept
 * printer statuses, each under its own mutex.
 */
#include "service/service_api.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "fields/numtext.h"
#include "pictures/contact_sheet.h"
#include "platform/error.h"
#include "platform/message.h"
#include "service/service_jobs.h"
#include "service/service_pages.h"
#include "virtual_printer/web_view.h"

namespace quern {

namespace {

// A request the API refuses: its status and message.
struct Refusal {
    // The HTTP status, sent as it stands; the message carries the Q code that goes into the body.
    int status;
    Message message;
};

// Refusal does not derive from std::exception, so only Guarded's own catch gives it the right
// status. Thrown from a route without Guarded, it would end as a plain 500.
[[noreturn]] void Refuse(int status, Message message) {
    throw Refusal{status, std::move(message)};
}

// A larger limit in the query is refused, not cut down: 500 passes, 501 gets a 400.
constexpr int kMaxListed = 500;
constexpr int kDefaultListed = 100;
// A label's picture waits this long at most for its turn.
constexpr auto kPreviewWait = std::chrono::seconds(30);
// A printer's status is asked again after this long.
constexpr auto kStatusKept = std::chrono::seconds(5);

// The process's language is handed over as the one to fall back on.
Language LanguageOf(const httplib::Request& req) {
    return LanguageOfAcceptLanguage(req.get_header_value("Accept-Language"), ProcessLanguage());
}

// Indent -1 keeps the text on one line, which the JSON Lines built in PostJob rely on. The replace
// handler puts U+FFFD for bytes that are not UTF-8, where the default would throw.
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Job and printer states change from one moment to the next, so no cache may keep an answer.
void SendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(Dump(body) + "\n", "application/json");
}

// The body is {"error": {"code": ..., "message": ...}}: the code is the same in all languages, the
// message follows the request's Accept-Language.
void SendError(const httplib::Request& req, httplib::Response& res, int status,
               const Message& message) {
    SendJson(res, status,
             {{"error",
               {{"code", std::string(message.Code())},
                {"message", message.Text(LanguageOf(req), ProcessCatalogue())}}}});
}

// The store's own errors of its database: it cannot be opened, refused a statement or does
// not answer (a text the store refuses, Q955, is the request's fault).
bool IsDatabaseError(std::string_view code) {
    // Comparing as text works because the codes are one letter and three digits: Q931 sorts before
    // Q950 and is out, Q968 is in. Q956 is left out as well and so ends as a 500 in Guarded.
    return code >= "Q950" && code <= "Q969" && code != "Q955" && code != "Q956";
}

// Runs a route: a refusal, an error of the store and any other error each get their answer.
template <typename Route>
auto Guarded(Route route) {
    // The route is captured by value, since the returned handler lives on in the server long after
    // this call.
    return [route](const httplib::Request& req, httplib::Response& res) {
        try {
            route(req, res);
        } catch (const Refusal& r) {
            SendError(req, res, r.status, r.message);
        } catch (const QuernError& e) {
            // A database failure is 503, as the same request may work later. Q955 is the client's
            // to mend and keeps its own message; other codes are wrapped in Q939 as the service's
            // own error.
            if (IsDatabaseError(e.Code()))
                SendError(req, res, 503, Message("Q931", {{"reason", e.message()}}));
            else if (e.Code() == "Q955")
                SendError(req, res, 400, e.message());
            else
                SendError(req, res, 500, Message("Q939", {{"reason", e.message()}}));
        } catch (const std::exception& e) {
            SendError(req, res, 500, Message("Q939", {{"reason", MessageOf(e)}}));
        }
    };
}

nlohmann::json ParseBody(const httplib::Request& req, bool emptyIsObject) {
    // Lets a client post a reprint with no body at all; where emptyIsObject is false, an empty
    // body fails as a syntax error.
    if (req.body.empty() && emptyIsObject)
        return nlohmann::json::object();
    // With false as the last argument the parser gives back a discarded value on bad syntax and
    // does not throw.
    nlohmann::json j = nlohmann::json::parse(req.body, nullptr, false);
    if (j.is_discarded())
        Refuse(400, Message("Q920", {{"reason", Message("svc-reason-syntax")}}));
    // The member checks that follow look names up in an object, so arrays, numbers and a bare null
    // stop here.
    if (!j.is_object())
        Refuse(400, Message("Q920", {{"reason", Message("svc-reason-not-object")}}));
    return j;
}

[[noreturn]] void BadField(const std::string& field, const Message& reason) {
    Refuse(400, Message("Q921", {{"field", field}, {"reason", reason}}));
}

// The members of a request body that may be there; any other is refused.
void OnlyKnown(const nlohmann::json& body, std::initializer_list<const char*> known) {
    // A misspelt member would otherwise be dropped silently and the job printed without it: "copy"
    // in place of "copies" gets a 400 that names "copy".
    for (const auto& member : body.items()) {
        const std::string& key = member.key();
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            BadField(key, Message("svc-reason-unknown-member"));
    }
}

std::string TextMember(const nlohmann::json& body, const char* name, bool required) {
    const auto it = body.find(name);
    // A null member counts as missing. An optional one then reads as "", so callers cannot tell it
    // from an empty string; a required one may be empty but must be there.
    if (it == body.end() || it->is_null()) {
        if (required)
            BadField(name, Message("svc-reason-missing"));
        return {};
    }
    if (!it->is_string())
        BadField(name, Message("svc-reason-not-string"));
    return it->get<std::string>();
}

bool BoolMember(const nlohmann::json& body, const char* name, bool fallback) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return fallback;
    // Only JSON's true and false pass: 1 and "true" are refused, not converted.
    if (!it->is_boolean())
        BadField(name, Message("svc-reason-not-boolean"));
    return it->get<bool>();
}

// An id that cannot exist is answered like one that is not found. The route patterns let only
// digits through, so here it is mainly "0" that is refused.
std::int64_t IdOf(const std::string& text) {
    const auto n = ParseIntText(text);
    if (!n || *n < 1)
        Refuse(404, Message("Q927", {{"what", text}}));
    return *n;
}

// The value of the cookie NAME, or "".
std::string CookieValue(const httplib::Request& req, std::string_view name) {
    // Kept in a local because the views below point into it.
    const std::string header = req.get_header_value("Cookie");
    std::string_view rest = header;
    while (!rest.empty()) {
        // For "a=1; quern_token=xy" the first turn takes "a=1" and leaves " quern_token=xy". The
        // second finds no semicolon, takes the whole rest, trims it, splits at the first '=' and
        // returns "xy". A value may itself contain '=', and the first cookie of the name wins.
        const std::size_t semi = rest.find(';');
        std::string_view pair = Trim(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && Trim(pair.substr(0, eq)) == name)
            return std::string(Trim(pair.substr(eq + 1)));
    }
    return {};
}

// stat follows symbolic links, so a link to a file counts; a path that is missing or cannot be
// reached gives false.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool SameSecret(std::string_view a, std::string_view b) {
    // The loop runs over the longer text and gathers differences without leaving early, so the
    // time taken does not tell how many leading characters were right.
    const std::size_t n = std::max(a.size(), b.size());
    // Unequal lengths must count from the start: the shorter text is padded with zeros below, and
    // "ab" would otherwise equal "ab" followed by a zero byte.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

// Tells whether the request may go on, and through byCookie whether the cookie alone decided it,
// which Install needs for its check of form posts.
bool ServiceApi::Authorized(const httplib::Request& req, bool cookieToo, bool* byCookie) const {
    const std::string& token = parts_.settings.token;
    if (byCookie != nullptr)
        *byCookie = false;
    // An empty token in the settings means that no token is asked for.
    if (token.empty())
        return true;
    const std::string header = req.get_header_value("Authorization");
    // "Bearer " is seven characters, so a longer header has something after it. Once such a header
    // is there it decides alone: a wrong token in it is not made good by a right cookie.
    if (header.size() > 7 && AsciiLower(header[0]) == 'b' && header.compare(1, 6, "earer ") == 0)
        return SameSecret(Trim(std::string_view(header).substr(7)), token);
    if (!cookieToo)
        return false;
    const std::string cookie = CookieValue(req, "quern_token");
    if (cookie.empty() || !SameSecret(cookie, token))
        return false;
    if (byCookie != nullptr)
        *byCookie = true;
    return true;
}

// Needs a route whose first group is the job's id. The result is a copy of the job at this moment,
// so a caller about to change the job must check the state again in what the store returns.
ServiceJob ServiceApi::JobOfPath(const httplib::Request& req) {
    const std::int64_t id = IdOf(req.matches[1]);
    std::optional<ServiceJob> job = parts_.store.Get(id);
    if (!job)
        Refuse(404, Message("Q927", {{"what", Message("svc-what-job", {{"id", id}})}}));
    return std::move(*job);
}

void ServiceApi::Accept(JobOrder order, httplib::Response& res) {
    // With an idempotency key already in use, the store hands back the earlier job and created is
    // false.
    const AddedJob added = parts_.store.Add(order, NowMillis());
    // The same key with the same fingerprint is a repeat, and the client gets the first job's id
    // again with 202. The same key with another request is a conflict.
    if (!added.created && added.job.order.fingerprint != order.fingerprint)
        Refuse(409, Message("Q928", {{"key", order.idempotencyKey}}));
    // Comes after Add, so that the job is in the store by the time the worker is told.
    parts_.workers.Wake(added.job.order.printer);
    res.set_header("Location", "/v1/jobs/" + std::to_string(added.job.id));
    SendJson(res, 202, {{"id", added.job.id}, {"state", std::string(StateName(added.job.state))}});
}

namespace {

// The Idempotency-Key of the request, checked; "" when none.
std::string IdempotencyKeyOf(const httplib::Request& req) {
    std::string key = req.get_header_value("Idempotency-Key");
    // A missing header reads as "" and passes both checks, which means no key.
    if (key.size() > kMaxIdempotencyKey)
        Refuse(400, Message("Q934", {{"limit", static_cast<long long>(kMaxIdempotencyKey)}}));
    for (const char c : key) {
        // Space to tilde is printable ASCII. Bytes from 0x80 up are refused whether char is signed
        // (negative, so below space) or not (above tilde).
        if (c < ' ' || c > '~')
            Refuse(400, Message("Q921", {{"field", "Idempotency-Key"},
                                         {"reason", Message("svc-reason-visible-ascii")}}));
    }
    return key;
}

}  // namespace

// Checks run from the form of the body (400) to the names and the layout (422), and the store
// comes last, so a refused request leaves no job behind.
void ServiceApi::PostJob(const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = ParseBody(req, false);
    OnlyKnown(body, {"layout", "printer", "data", "records", "data_format", "header", "check",
                     "copies", "records_range", "now", "codepage"});
    JobOrder order;
    order.layout = TextMember(body, "layout", true);
    order.printer = TextMember(body, "printer", true);
    JobRunOptions options;
    const bool hasData = body.contains("data") && !body["data"].is_null();
    const bool hasRecords = body.contains("records") && !body["records"].is_null();
    // Equal means both or neither; exactly one of the two must be given, and null counts as not
    // given.
    if (hasData == hasRecords)
        BadField("data", Message("svc-reason-data-or-records"));
    if (hasData) {
        order.data = TextMember(body, "data", true);
        options.dataFormat = TextMember(body, "data_format", false);
        if (options.dataFormat.empty())
            options.dataFormat = "text";
    } else {
        const nlohmann::json& records = body["records"];
        if (!records.is_array())
            BadField("records", Message("svc-reason-not-array"));
        for (const nlohmann::json& record : records) {
            if (!record.is_object())
                BadField("records", Message("svc-reason-not-array-of-objects"));
            // One record a line, such as {"a":1} and a newline. Line breaks inside a text value
            // come out escaped, so they cannot split a record.
            order.data += Dump(record) + "\n";
        }
        const std::string format = TextMember(body, "data_format", false);
        // Records always become JSON Lines here, so the client may leave the format out or say
        // "jsonl", but nothing else.
        if (!format.empty() && format != "jsonl")
            BadField("data_format", Message("svc-reason-records-jsonl"));
        options.dataFormat = "jsonl";
    }
    options.header = BoolMember(body, "header", false);
    options.check = BoolMember(body, "check", false);
    if (const auto it = body.find("copies"); it != body.end() && !it->is_null()) {
        // 2 passes, while 2.0 is a floating-point number to the parser and is refused.
        if (!it->is_number_integer())
            BadField("copies", Message("svc-reason-not-whole-number"));
        options.copies = it->get<std::int64_t>();
    }
    options.recordsRange = TextMember(body, "records_range", false);
    options.now = TextMember(body, "now", false);
    if (const std::string codePage = TextMember(body, "codepage", false); !codePage.empty())
        options.codePage = codePage;
    // BadOption gives the name of the option it objects to, which is then reported as the field.
    if (const auto bad = parts_.runs.BadOption(options))
        BadField(*bad, Message("svc-reason-bad-option"));
    // The data's text as the bytes of a data file in the job's code page (JSON Lines stay
    // UTF-8: their reader converts each value).
    if (hasData && options.dataFormat == "text") {
        try {
            order.data = parts_.runs.EncodeData(order.data, options.codePage);
        } catch (const QuernError& e) {
            // Caught here because the client's text is at fault; left to Guarded, most such errors
            // would be answered with 500.
            Refuse(400, e.message());
        }
    }

    for (const std::string* name : {&order.layout, &order.printer}) {
        // Must come before LayoutPathOf, which makes a file path out of the client's text.
        if (!IsSafeName(*name))
            Refuse(422, Message("Q924", {{"name", *name}}));
    }
    const auto& printers = parts_.settings.printers;
    if (std::none_of(printers.begin(), printers.end(),
                     [&](const ServicePrinter& p) { return p.name == order.printer; }))
        Refuse(422, Message("Q923", {{"name", order.printer}}));
    const std::string layoutPath = LayoutPathOf(parts_.settings, order.layout);
    if (!IsRegularFile(layoutPath))
        Refuse(422, Message("Q922", {{"name", order.layout}}));
    try {
        // Loaded only to see that it can be: the result is dropped, and a broken layout is
        // reported to the client now and not when the job is printed.
        parts_.runs.LoadLayout(layoutPath);
    } catch (const QuernError& e) {
        Refuse(422, e.message());
    }
    order.options = OptionsText(options);
    order.idempotencyKey = IdempotencyKeyOf(req);
    // Taken from the parsed body, not its raw text. The JSON library keeps members sorted by name,
    // so a repeat with other spacing or member order has the same fingerprint.
    order.fingerprint = Fingerprint(Dump(body));
    Accept(std::move(order), res);
}

void ServiceApi::GetJob(const httplib::Request& req, httplib::Response& res) {
    SendJson(res, 200, JobJson(JobOfPath(req), LanguageOf(req)));
}

void ServiceApi::ListJobs(const httplib::Request& req, httplib::Response& res) {
    JobFilter filter;
    filter.limit = kDefaultListed;
    if (req.has_param("state")) {
        filter.state = StateNamed(req.get_param_value("state"));
        if (!filter.state)
            BadField("state", Message("svc-reason-not-state"));
    }
    if (req.has_param("printer"))
        filter.printer = req.get_param_value("printer");
    // Both times are read the same way, each into the filter field its pointer names. A time that
    // does not parse is refused, since ignoring it would list more jobs than asked for.
    for (const auto& [name, into] :
         {std::pair{"since", &filter.createdFrom}, std::pair{"until", &filter.createdUntil}}) {
        if (req.has_param(name)) {
            *into = ParseRfc3339(req.get_param_value(name));
            if (!*into)
                BadField(name, Message("svc-reason-not-time"));
        }
    }
    if (req.has_param("before_id")) {
        const auto n = ParseIntText(req.get_param_value("before_id"));
        if (!n || *n < 1)
            BadField("before_id", Message("svc-reason-not-job-id"));
        filter.beforeId = *n;
    }
    if (req.has_param("limit")) {
        const auto n = ParseIntText(req.get_param_value("limit"));
        if (!n || *n < 1 || *n > kMaxListed)
            BadField("limit", Message("svc-reason-limit", {{"max", kMaxListed}}));
        filter.limit = *n;
    }
    const std::vector<ServiceJob> jobs = parts_.store.List(filter);
    nlohmann::json list = nlohmann::json::array();
    for (const ServiceJob& job : jobs)
        list.push_back(JobJson(job, LanguageOf(req)));
    // A full page is taken to mean that more may follow. With a limit of 100 and exactly 100 jobs
    // left, next_before_id is still set, and the next page is empty with null. Clients should go
    // on until they get null.
    const bool more = static_cast<int>(jobs.size()) == filter.limit && !jobs.empty();
    SendJson(res, 200,
             {{"jobs", std::move(list)},
              {"next_before_id", more ? nlohmann::json(jobs.back().id) : nlohmann::json(nullptr)}});
}

void ServiceApi::Cancel(const httplib::Request& req, httplib::Response& res) {
    const ServiceJob before = JobOfPath(req);
    if (IsFinal(before.state))
        Refuse(409, Message("Q929", {{"id", before.id}, {"state", StateName(before.state)}}));
    const std::optional<ServiceJob> after = parts_.store.Cancel(before.id, NowMillis());
    if (!after)
        Refuse(404, Message("Q927", {{"what", Message("svc-what-job", {{"id", before.id}})}}));
    // The job may have ended between the read above and the store's cancel. An answer that is not
    // final yet is no error: it goes out with 200 and shows the state the job is in.
    if (IsFinal(after->state) && after->state != ServiceJobState::kCancelled)
        Refuse(409, Message("Q929", {{"id", after->id}, {"state", StateName(after->state)}}));
    SendJson(res, 200, JobJson(*after, LanguageOf(req)));
}

void ServiceApi::Reprint(const httplib::Request& req, httplib::Response& res) {
    const ServiceJob original = JobOfPath(req);
    const nlohmann::json body = ParseBody(req, true);
    OnlyKnown(body, {"records_range"});
    // The copy brings along the layout, printer and data, but also the original's key and
    // fingerprint, so these are replaced below before the order is stored.
    JobOrder order = original.order;
    JobRunOptions options = OptionsOf(order.options);
    // Left out, the original's range stays. Given as null or "", it clears the range.
    if (body.contains("records_range")) {
        options.recordsRange = TextMember(body, "records_range", false);
        if (const auto bad = parts_.runs.BadOption(options))
            BadField(*bad, Message("svc-reason-bad-option"));
    }
    order.options = OptionsText(options);
    order.reprintOf = original.id;
    order.idempotencyKey = IdempotencyKeyOf(req);
    // The original's id is part of the text, as in "reprint 7 {}", so one key used for reprints of
    // jobs 7 and 8 is a conflict and not a repeat.
    order.fingerprint = Fingerprint("reprint " + std::to_string(original.id) + " " + Dump(body));
    Accept(std::move(order), res);
}

void ServiceApi::Resolve(const httplib::Request& req, httplib::Response& res) {
    const ServiceJob job = JobOfPath(req);
    const nlohmann::json body = ParseBody(req, false);
    OnlyKnown(body, {"printed"});
    if (!body.contains("printed") || !body["printed"].is_boolean())
        BadField("printed", Message("svc-reason-true-or-false"));
    if (job.state != ServiceJobState::kHeld)
        Refuse(409, Message("Q930", {{"id", job.id}, {"state", StateName(job.state)}}));
    const std::optional<ServiceJob> after =
        parts_.store.ResolveHeld(job.id, body["printed"].get<bool>(), NowMillis());
    if (!after)
        Refuse(404, Message("Q927", {{"what", Message("svc-what-job", {{"id", job.id}})}}));
    // The check above saw only a copy of the job. If it is still held after the store's call, the
    // answer did not take effect and the client is told so.
    if (after->state == ServiceJobState::kHeld)
        Refuse(409, Message("Q930", {{"id", job.id}, {"state", StateName(after->state)}}));
    parts_.workers.Wake(after->order.printer);
    SendJson(res, 200, JobJson(*after, LanguageOf(req)));
}

void ServiceApi::LabelPicture(const httplib::Request& req, httplib::Response& res) {
    const ServiceJob job = JobOfPath(req);
    const auto number = ParseIntText(req.matches[2].str());
    // Always throws, so the code after each call can count on a number, or a picture, being there.
    const auto noLabel = [&] {
        Refuse(404, Message("Q933", {{"id", job.id}, {"number", req.matches[2].str()}}));
    };
    // With job.labels at 0 there is no upper bound to check here; a number past the end then shows
    // as an empty result of LabelPng.
    if (!number || *number < 1 || (job.labels > 0 && *number > job.labels))
        noLabel();
    // The pictures of a job's page come at once: each waits its turn for a while.
    std::unique_lock lock(previewMutex_);
    if (!previewFree_.wait_for(lock, kPreviewWait, [&] { return previews_ < kPreviewsAtOnce; })) {
        // Set before the throw on purpose: Guarded writes its error into the same response, so the
        // header is still there.
        res.set_header("Retry-After", "2");
        Refuse(503, Message("Q937", {{"count", kPreviewsAtOnce}}));
    }
    // Counted while the mutex is held, so two waiters cannot take the last place; the mutex is
    // then let go so that pictures can be drawn side by side.
    ++previews_;
    lock.unlock();
    // Gives the place back on every way out, the throws below included; without it a few failed
    // pictures would block all later ones. Its destructor takes previewMutex_, so the lock above
    // must be released first.
    struct Slot {
        ServiceApi& api;
        ~Slot() {
            {
                const std::lock_guard lock(api.previewMutex_);
                --api.previews_;
            }
            // One place became free, so one waiter is woken, after the mutex is released so that
            // it can go on at once.
            api.previewFree_.notify_one();
        }
    };
    const Slot slot{*this};
    std::optional<std::string> png;
    try {
        png = parts_.runs.LabelPng(InputOf(parts_.settings, job), *number);
    } catch (const QuernError& e) {
        Refuse(422, e.message());
    }
    if (!png)
        noLabel();
    res.set_header("Cache-Control", "no-store");
    res.set_content(*png, "image/png");
}

std::optional<PrinterStatus> ServiceApi::StatusOf(const ServicePrinter& printer) {
    if (!printer.DrivenHere())
        return std::nullopt;  // out of this instance's reach
    // Taken before the printer is asked, so the age counts from the question: if the answer takes
    // 4 seconds, it is kept for about 1 more.
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(statusMutex_);
        const auto it = statuses_.find(printer.name);
        if (it != statuses_.end() && now - it->second.at < kStatusKept)
            return it->second.status;
    }
    std::optional<PrinterStatus> status;
    try {
        // Asked without the mutex, so a slow printer does not hold up requests about others. Two
        // requests may ask the same printer at once; the later answer to be stored stays.
        status = parts_.runs.Status(printer.destination);
    } catch (const std::exception&) {
        status.reset();
    }
    const std::lock_guard lock(statusMutex_);
    // A failure is kept too, as an empty status, so a printer that does not answer is not asked
    // again on each request.
    statuses_[printer.name] = {now, status};
    return status;
}

void ServiceApi::Printers(const httplib::Request&, httplib::Response& res) {
    nlohmann::json list = nlohmann::json::array();
    for (const ServicePrinter& p : parts_.settings.printers) {
        // Stays null both for a printer not driven here and for one that gave no status;
        // driven_here tells the two apart.
        nlohmann::json status = nullptr;
        if (const std::optional<PrinterStatus> s = StatusOf(p)) {
            nlohmann::json conditions = nlohmann::json::array();
            for (const PrinterCondition& c : s->conditions)
                conditions.push_back({{"keyword", c.keyword}, {"text", c.text}});
            status = {{"state", s->state}, {"ready", s->Ready()}, {"conditions", conditions}};
        }
        list.push_back({{"name", p.name},
                        {"destination", DestinationShown(p.destination)},
                        {"driven_here", p.DrivenHere()},
                        {"status", status}});
    }
    SendJson(res, 200, {{"printers", list}});
}

void ServiceApi::Health(const httplib::Request& req, httplib::Response& res) {
    try {
        // The newest job, through the primary key: an answer of the database, cheap however
        // many jobs it keeps.
        JobFilter newest;
        newest.limit = 1;
        // The jobs are not looked at; what counts is whether the call throws.
        parts_.store.List(newest);
    } catch (const std::exception& e) {
        // Its own catch makes any failure of the store a 503, where Guarded would give 500 for
        // some of them.
        return SendError(req, res, 503, Message("Q931", {{"reason", MessageOf(e)}}));
    }
    SendJson(res, 200,
             {{"status", "ok"}, {"instance", parts_.instance}, {"database", parts_.database}});
}

void ServiceApi::Metrics(const httplib::Request&, httplib::Response& res) {
    const StoreTotals totals = parts_.store.Totals();
    std::ostringstream out;
    out << "# HELP quern_jobs Jobs in the store, by state.\n# TYPE quern_jobs gauge\n";
    for (const auto& [state, count] : totals.jobs)
        out << "quern_jobs{state=\"" << StateName(state) << "\"} " << count << "\n";
    out << "# HELP quern_labels_printed_total Labels the printers have taken.\n"
        << "# TYPE quern_labels_printed_total counter\n"
        << "quern_labels_printed_total " << totals.labelsPrinted << "\n"
        << "# HELP quern_queue_depth Jobs queued for each printer.\n"
        << "# TYPE quern_queue_depth gauge\n";
    // Goes through the configured printers and not the store's totals, so a printer with nothing
    // queued is reported as 0 and its series does not vanish.
    for (const ServicePrinter& p : parts_.settings.printers) {
        const auto queued = totals.queuedByPrinter.find(p.name);
        std::string label;
        // A quote would end the label's value early, so a"b is written as a\"b.
        for (const char c : p.name)
            label += c == '"' ? std::string("\\\"") : std::string(1, c);
        out << "quern_queue_depth{printer=\"" << label << "\"} "
            << (queued == totals.queuedByPrinter.end() ? 0 : queued->second) << "\n";
    }
    out << parts_.times.Text();
    res.set_header("Cache-Control", "no-store");
    res.set_content(out.str(), "text/plain; version=0.0.4; charset=utf-8");
}

// The handlers keep a pointer to this object, so it must live as long as the server serves.
void ServiceApi::Install(httplib::Server& s) {
    const std::string boundHost = parts_.settings.listen.host;
    s.set_payload_max_length(static_cast<std::size_t>(parts_.settings.maxBody));
    s.set_pre_routing_handler(
        [this, boundHost](const httplib::Request& req, httplib::Response& res) {
            // Without a token, a service on a loopback address answers loopback names only, so that
            // a page elsewhere cannot reach it under a name of its own that resolves here (DNS
            // rebinding). With one, the token guards, and a reverse proxy may keep the Host.
            if (parts_.settings.token.empty() &&
                !HostAllowed(req.get_header_value("Host"), boundHost)) {
                SendError(req, res, 421, Message("Q816"));
                return httplib::Server::HandlerResponse::Handled;
            }
            // Other paths, such as those of the pages, go on to their routes without a token check
            // here.
            const bool api = req.path.starts_with("/v1/") || req.path == "/metrics";
            if (!api)
                return httplib::Server::HandlerResponse::Unhandled;
            bool byCookie = false;
            if (!Authorized(req, true, &byCookie)) {
                res.set_header("WWW-Authenticate", "Bearer");
                SendError(req, res, 401, Message("Q926"));
                return httplib::Server::HandlerResponse::Handled;
            }
            // A browser adds the cookie by itself, even to a form sent from another site. Such a
            // form cannot set a header of its own, so X-Quern-Form shows that the request came
            // from a script the browser let through. A Bearer header is not sent by itself and
            // needs no such proof.
            if (byCookie && req.method != "GET" && req.method != "HEAD" &&
                req.get_header_value("X-Quern-Form") != "1") {
                SendError(req, res, 403, Message("Q932"));
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    s.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
    });
    // The library's own refusals (a body beyond the limit, a path no route has) in the API's
    // form; answers that have a body of their own keep it.
    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 413)
                SendError(
                    req, res, 413,
                    Message("Q925", {{"limit", static_cast<long long>(parts_.settings.maxBody)}}));
            else if (res.status == 404)
                SendError(req, res, 404, Message("Q927", {{"what", req.path}}));
            else if (res.status == 400)
                SendError(req, res, 400, Message("Q920", {{"reason", Message("svc-reason-http")}}));
            else
                SendError(req, res, res.status,
                          Message("Q939", {{"reason", std::to_string(res.status)}}));
            return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, const std::exception_ptr& ep) {
            // The "?" stays when what was thrown is not a std::exception and so has no text to
            // show.
            Message m("Q939", {{"reason", "?"}});
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                m = Message("Q939", {{"reason", MessageOf(e)}});
            } catch (...) {
            }
            SendError(req, res, 500, m);
        });

    // Turns a member function into a handler the server can call, with Guarded around it.
    const auto route =
        [this](void (ServiceApi::*member)(const httplib::Request&, httplib::Response&)) {
            return Guarded([this, member](const httplib::Request& req, httplib::Response& res) {
                (this->*member)(req, res);
            });
        };
    s.Post("/v1/jobs", route(&ServiceApi::PostJob));
    s.Get("/v1/jobs", route(&ServiceApi::ListJobs));
    // Eighteen digits fit a 64-bit integer, whose largest value has nineteen. A longer id matches
    // no route and gets its 404 from the error handler above.
    s.Get(R"(/v1/jobs/(\d{1,18}))", route(&ServiceApi::GetJob));
    s.Post(R"(/v1/jobs/(\d{1,18})/cancel)", route(&ServiceApi::Cancel));
    s.Post(R"(/v1/jobs/(\d{1,18})/reprint)", route(&ServiceApi::Reprint));
    s.Post(R"(/v1/jobs/(\d{1,18})/resolve)", route(&ServiceApi::Resolve));
    // The second group is the label's number, which LabelPicture reads as matches[2].
    s.Get(R"(/v1/jobs/(\d{1,18})/labels/(\d{1,18})\.png)", route(&ServiceApi::LabelPicture));
    s.Get("/v1/printers", route(&ServiceApi::Printers));
    s.Get("/v1/health", route(&ServiceApi::Health));
    // Needs neither the store nor Guarded, but its path begins with /v1/, so the token check above
    // still applies.
    s.Get("/v1/openapi.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(OpenApiDocument()), "application/json");
    });
    s.Get("/metrics", route(&ServiceApi::Metrics));
    Pages(s);
}

}  // namespace quern
