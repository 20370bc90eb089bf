// The routes of the service's pages: the token taken once by the login form into a cookie,
// and the pages themselves.
#include <nlohmann/json.hpp>

#include "service/service_api.h"
#include "service/service_jobs.h"

namespace quern {

namespace {

// How long the pages' cookie lasts.
constexpr int kCookieSeconds = 12 * 3600;

void SendPage(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Vary", "Accept-Language");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; img-src 'self'; style-src 'self'; script-src 'self'; "
                   "connect-src 'self'; base-uri 'none'; form-action 'self'; "
                   "frame-ancestors 'none'");
    res.set_content(html, "text/html; charset=utf-8");
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Until the pages are drawn by their own part: the jobs as a plain list.
std::string PlainPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           HtmlEscape(title) + "</title>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

}  // namespace

void ServiceApi::Pages(httplib::Server& s) {
    const auto signedIn = [this](const httplib::Request& req, httplib::Response& res) {
        if (Authorized(req, true))
            return true;
        res.status = 303;
        res.set_header("Location", "/login");
        return false;
    };
    s.Get("/", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res))
            return;
        JobFilter filter;
        filter.limit = 100;
        std::string body = "<ul>\n";
        for (const ServiceJob& job : parts_.store.List(filter)) {
            body += "<li><a href=\"/jobs/" + std::to_string(job.id) + "\">" +
                    std::to_string(job.id) + "</a> " + HtmlEscape(job.order.layout) + " " +
                    HtmlEscape(job.order.printer) + " " + std::string(StateName(job.state)) +
                    "</li>\n";
        }
        SendPage(res, 200, PlainPage("quern", body + "</ul>\n"));
    });
    s.Get(R"(/jobs/(\d{1,18}))", [this, signedIn](const httplib::Request& req,
                                                  httplib::Response& res) {
        if (!signedIn(req, res))
            return;
        const auto job = parts_.store.Get(std::stoll(req.matches[1].str()));
        if (!job)
            return SendPage(res, 404, PlainPage("quern", "<p>404</p>\n"));
        SendPage(res, 200,
                 PlainPage("quern", "<pre>" + HtmlEscape(JobJson(*job).dump(2)) + "</pre>\n"));
    });
    s.Get("/printers", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res))
            return;
        std::string body = "<ul>\n";
        for (const ServicePrinter& p : parts_.settings.printers)
            body += "<li>" + HtmlEscape(p.name) + "</li>\n";
        SendPage(res, 200, PlainPage("quern", body + "</ul>\n"));
    });
    s.Get("/login", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, 200,
                 PlainPage("quern",
                           "<form method=\"post\" action=\"/login\"><input "
                           "type=\"password\" name=\"token\"><button>OK</button>"
                           "</form>\n"));
    });
    s.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = req.get_param_value("token");
        if (parts_.settings.token.empty() || !SameSecret(token, parts_.settings.token)) {
            return SendPage(res, 401, PlainPage("quern", "<p>401</p>\n"));
        }
        res.set_header("Set-Cookie", "quern_token=" + token +
                                         "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                         std::to_string(kCookieSeconds));
        res.status = 303;
        res.set_header("Location", "/");
    });
}

}  // namespace quern
