// The print service's web pages: the jobs (newest first, filtered by state and printer, a page
// at a time), a job with its labels' pictures, findings, error and the buttons that cancel,
// print again or decide a held job, the printers, the login form and an error page. Each is a
// whole HTML document made from values, in the reader's language; every text that comes from
// a job, a printer or a client reaches the browser as text, never as markup. The style and the
// script are inline (the pages load nothing else but the label pictures), allowed by
// PagesSecurityPolicy(); the buttons call the JSON API of the same origin with fetch() and the
// header X-Quern-Form: 1, and show the API's coded error when it refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"
#include "printers/destination.h"
#include "service/store/service_store.h"

namespace quern {

// A printer of the service as its pages show it.
struct PagePrinter {
    std::string name;
    std::string destination;              // as set; its user name and password are never shown
    std::optional<PrinterStatus> status;  // none: not known (the destination tells none)
};

// What the jobs page lists: the filter it was asked for, the jobs found (newest first, as the
// store lists them) and where the next page starts.
struct JobsPageQuery {
    std::optional<ServiceJobState> state;
    std::string printer;        // empty: every printer
    std::int64_t beforeId = 0;  // > 0: this page starts below this id
    int limit = 100;
};
std::string JobsPageHtml(const std::vector<ServiceJob>& jobs, const JobsPageQuery& query,
                         std::optional<std::int64_t> nextBeforeId,
                         const std::vector<std::string>& printerNames, Language language);

// The job's page. Its labels' pictures are /v1/jobs/{id}/labels/{n}.png, the first
// kPageLabelPictures of them; its first kPageFindings findings are listed (the API has all).
inline constexpr std::int64_t kPageLabelPictures = 12;
inline constexpr std::size_t kPageFindings = 50;
std::string ServiceJobPageHtml(const ServiceJob& job, Language language);

std::string PrintersPageHtml(const std::vector<PagePrinter>& printers, Language language);

// The login form: it posts `token` (and `next`, the page to go back to) to /login. MISTAKE:
// why the last try was refused, shown above the form.
std::string LoginPageHtml(Language language, std::string_view next = "/",
                          const std::optional<Message>& mistake = std::nullopt);

// NEXT when it is a page of this service ("/jobs/3"), else "/": never another site
// ("//elsewhere", "https://...") nor anything a header could be split at, nor the login
// form again. Where the login
// form's `next` may send the browser.
std::string PageAfterLogin(std::string_view next);

// A page that says what went wrong: the HTTP status and the coded message.
std::string ErrorPageHtml(int status, const Message& message, Language language);

// The Content-Security-Policy of every page: nothing loads but from this origin, and only the
// pages' own inline style and script run.
std::string PagesSecurityPolicy();

// A destination as a page or an answer may show it: a user name and password before the host
// ("ipp://user:secret@host/") and an SNMP community ("?community=secret") are left out.
std::string DestinationShown(std::string_view destination);

}  // namespace quern
