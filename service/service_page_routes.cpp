// The routes of the service's pages (service/service_pages.h draws them): the token taken
// once by the login form into an HttpOnly cookie, the jobs, a job and the printers.
#include "fields/numtext.h"
#include "service/service_api.h"
#include "service/service_pages.h"

namespace quern {

namespace {

// How long the pages' cookie lasts.
constexpr int kCookieSeconds = 12 * 3600;
constexpr int kJobsListed = 100;
// The largest limit a page's address may ask for. A larger one is ignored, not cut down: limit=501
// still lists 100.
constexpr int kMaxJobsListed = 500;

Language LanguageOf(const httplib::Request& req) {
    return LanguageOfAcceptLanguage(req.get_header_value("Accept-Language"), ProcessLanguage());
}

// Vary is needed because one address gives a different page per language. The policy carries
// digests of the style and script that service_pages.cpp writes into its pages, so it fits HTML
// built there.
void SendPage(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Vary", "Accept-Language");
    res.set_header("Content-Security-Policy", PagesSecurityPolicy());
    res.set_header("X-Frame-Options", "DENY");
    res.set_content(html, "text/html; charset=utf-8");
}

void SendErrorPage(const httplib::Request& req, httplib::Response& res, int status,
                   const Message& message) {
    SendPage(res, status, ErrorPageHtml(status, message, LanguageOf(req)));
}

// The page asked for, to go back to after the login: its path and query.
std::string PageAsked(const httplib::Request& req) {
    std::string page = req.path;
    std::string query;
    // The params are already decoded, so they are encoded again here, and signedIn encodes the
    // whole address once more as the value of next. A printer "A 1" becomes "/?printer=A%201" and
    // then "%2F%3Fprinter%3DA%25201".
    for (const auto& [name, value] : req.params)
        query += (query.empty() ? "?" : "&") + httplib::detail::encode_query_param(name) + "=" +
                 httplib::detail::encode_query_param(value);
    return page + query;
}

}  // namespace

// The handlers keep this and run later, on the server's threads, so the object has to live as long
// as the server answers.
void ServiceApi::Pages(httplib::Server& s) {
    // A page needs the token as the API does; without it, the login form, which comes back
    // to the page asked for.
    const auto signedIn = [this](const httplib::Request& req, httplib::Response& res) {
        if (Authorized(req, true))
            return true;
        res.status = 303;
        res.set_header("Location",
                       "/login?next=" + httplib::detail::encode_query_param(PageAsked(req)));
        res.set_header("Cache-Control", "no-store");
        // False means the answer is already complete, so the handler must return without writing
        // to it.
        return false;
    };
    s.Get("/", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res))
            return;
        JobsPageQuery query;
        JobFilter filter;
        filter.limit = kJobsListed;
        // The filter form sends an empty state for its "any" choice, which counts as no filter.
        if (req.has_param("state") && !req.get_param_value("state").empty()) {
            query.state = StateNamed(req.get_param_value("state"));
            if (!query.state)
                return SendErrorPage(
                    req, res, 400,
                    Message("Q921",
                            {{"field", "state"}, {"reason", Message("svc-reason-not-state")}}));
            filter.state = query.state;
        }
        if (req.has_param("printer") && !req.get_param_value("printer").empty()) {
            query.printer = req.get_param_value("printer");
            filter.printer = query.printer;
        }
        if (req.has_param("before_id")) {
            // Text that is no positive number is ignored, and the list starts at the newest job.
            const auto n = ParseIntText(req.get_param_value("before_id"));
            if (n && *n > 0)
                query.beforeId = filter.beforeId = *n;
        }
        if (req.has_param("limit")) {
            const auto n = ParseIntText(req.get_param_value("limit"));
            if (n && *n > 0 && *n <= kMaxJobsListed)
                query.limit = filter.limit = *n;
        }
        const std::vector<ServiceJob> jobs = parts_.store.List(filter);
        std::optional<std::int64_t> next;
        // A full list may have more below it, so the next page starts under its last id. When the
        // last job just fills the list, the link leads to an empty page.
        if (static_cast<int>(jobs.size()) == filter.limit && !jobs.empty())
            next = jobs.back().id;
        std::vector<std::string> names;
        for (const ServicePrinter& p : parts_.settings.printers)
            names.push_back(p.name);
        SendPage(res, 200, JobsPageHtml(jobs, query, next, names, LanguageOf(req)));
    });
    // Eighteen digits at most, so that an id which matches the route fits in 64 bits.
    s.Get(R"(/jobs/(\d{1,18}))", [this, signedIn](const httplib::Request& req,
                                                  httplib::Response& res) {
        if (!signedIn(req, res))
            return;
        const auto id = ParseIntText(req.matches[1].str());
        const auto job = id ? parts_.store.Get(*id) : std::nullopt;
        if (!job)
            return SendErrorPage(req, res, 404, Message("Q940", {{"id", req.matches[1].str()}}));
        SendPage(res, 200, ServiceJobPageHtml(*job, LanguageOf(req)));
    });
    s.Get("/printers", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res))
            return;
        std::vector<PagePrinter> printers;
        for (const ServicePrinter& p : parts_.settings.printers)
            printers.push_back({p.name, p.destination, StatusOf(p)});
        SendPage(res, 200, PrintersPageHtml(printers, LanguageOf(req)));
    });
    // No signedIn here: the form would redirect to itself.
    s.Get("/login", [](const httplib::Request& req, httplib::Response& res) {
        SendPage(res, 200, LoginPageHtml(LanguageOf(req), req.get_param_value("next")));
    });
    s.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = req.get_param_value("token");
        // Checked before use, because next comes from the browser and goes into the Location
        // header below.
        const std::string next = PageAfterLogin(req.get_param_value("next"));
        const std::string& expected = parts_.settings.token;
        // With no token in the settings there is nothing to compare, and the login leads straight
        // on without a cookie.
        if (!expected.empty() && !SameSecret(token, expected)) {
            return SendPage(res, 401, LoginPageHtml(LanguageOf(req), next, Message("Q941")));
        }
        if (!expected.empty()) {
            res.set_header("Set-Cookie", "quern_token=" + expected +
                                             "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                             std::to_string(kCookieSeconds));
        }
        // 303 makes the browser fetch the next page with GET, so reloading it does not send the
        // token form again.
        res.status = 303;
        res.set_header("Location", next);
        res.set_header("Cache-Control", "no-store");
    });
}

}  // namespace quern
