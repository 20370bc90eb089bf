/*
 * Builds the service's pages as strings of HTML: the list of jobs, one job, the printers, the
 * login form and errors. Each page function joins its main part from small helpers and hands it to
 * Frame, which adds the head, the links, the style and the script. Page and script meet in data
 * attributes: data-watch on the body names the API address to poll, data-seen holds the Signature
 * of what was drawn, and data-call on a button names the action to post. The helpers return
 * finished HTML, so a text is escaped where it enters and not again later. PagesSecurityPolicy
 * must go out with the pages, as it admits their inline style and script by digest.
 */
#include "service/service_pages.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "fields/numtext.h"
#include "pictures/contact_sheet.h"
#include "service/pages_digest.h"
#include "service/service_jobs.h"
#include "virtual_printer/page_frame.h"

namespace quern {

namespace {

// What the service's pages add to the common styles.
constexpr std::string_view kServiceStyle = R"(header nav { font-size: 0.9em; margin-top: 0.2em; }
header nav a + a { margin-left: 1em; }
table { border-collapse: collapse; background: #fff; box-shadow: 0 1px 4px #999; width: 100%; }
th, td { text-align: left; padding: 0.3em 0.6em; border-bottom: 1px solid #ddd;
         font-size: 0.9em; vertical-align: top; }
th { background: #dde; }
.state { padding: 0.1em 0.4em; border-radius: 0.2em; background: #ccc; white-space: nowrap; }
.state.done { background: #9d9; }
.state.failed { background: #f99; }
.state.held { background: #fc6; }
.state.printing, .state.checking { background: #9cf; }
form.filter, .paging { margin: 0 0 1em; }
.paging a + a { margin-left: 1em; }
dl.fields { display: grid; grid-template-columns: max-content 1fr; gap: 0.2em 1em;
            margin: 0 0 0.8em; font-size: 0.9em; }
dl.fields dt { color: #555; }
dl.fields dd { margin: 0; }
.error, #outcome.failed { color: #a00; }
section h3 { font-size: 1em; margin: 0.8em 0 0.3em; }
.findings ul { font-size: 0.9em; margin: 0; padding-left: 1.2em; }
.actions { margin: 0.8em 0; }
.actions button, .actions input { margin: 0.2em 0.6em 0.2em 0; }
.conditions { margin: 0.2em 0 0; padding-left: 1.2em; }
form.login { background: #fff; box-shadow: 0 1px 4px #999; padding: 1em; max-width: 28em; }
form.login input { display: block; margin: 0.4em 0 0.8em; width: 100%; box-sizing: border-box; }
)";

// The buttons of a job's page call the API and show what it answers. The first page of the
// jobs, and the page of a job still on its way, look at the API every two seconds and reload
// when what they show has changed (unless the reader is typing or choosing, or has an answer
// of the API to read). Every text goes in as textContent.
constexpr std::string_view kScript = R"('use strict';
const page = document.body.dataset;
const words = JSON.parse(page.words || '{}');
function say(id, parts) {
  return (words[id] || id).replace(/\{(\w+)\}/g, (m, name) => String((parts || {})[name]));
}
function show(text, failed) {
  const out = document.getElementById('outcome');
  out.textContent = text;
  out.className = failed ? 'failed' : '';
}
async function call(path, body) {
  let answer;
  try {
    answer = await fetch(path, {
      method: 'POST', credentials: 'same-origin', cache: 'no-store',
      headers: {'Content-Type': 'application/json', 'X-Quern-Form': '1'},
      body: JSON.stringify(body)});
  } catch (e) {
    throw new Error('Q945: ' + say('Q945', {reason: e.message}));
  }
  let data = null;
  try {
    data = await answer.json();
  } catch (e) {
  }
  if (!answer.ok) {
    if (data && data.error && data.error.code)
      throw new Error(data.error.code + ': ' + data.error.message);
    throw new Error('Q944: ' + say('Q944', {status: answer.status}));
  }
  return data;
}
const buttons = [...document.querySelectorAll('button[data-call]')];
for (const button of buttons) {
  button.addEventListener('click', async () => {
    const action = button.dataset.call;
    const body = {};
    if (action === 'reprint') {
      const range = document.getElementById('range').value.trim();
      if (range) body.records_range = range;
    }
    if (action === 'resolve') body.printed = button.dataset.printed === 'true';
    for (const b of buttons) b.disabled = true;
    show(say('svc-working'), false);
    try {
      const job = await call('/v1/jobs/' + page.job + '/' + action, body);
      if (action === 'reprint') location.assign('/jobs/' + job.id);
      else location.reload();
    } catch (e) {
      show(e.message, true);
      for (const b of buttons) b.disabled = false;
    }
  });
}
// The jobs as the page shows them: the page's data-seen, made by the same rule.
function signature(data) {
  return (data.jobs || [data]).map(j => [j.id, j.state, j.labels, j.labels_done].join(':')).join(',');
}
function busy() {
  const range = document.getElementById('range');
  const active = document.activeElement;
  const outcome = document.getElementById('outcome');
  return (range && range.value) || (outcome && outcome.textContent) ||
         (active && ['INPUT', 'SELECT'].includes(active.tagName));
}
async function watch() {
  try {
    const answer = await fetch(page.watch, {credentials: 'same-origin', cache: 'no-store'});
    if (answer.ok && signature(await answer.json()) !== page.seen && !busy()) {
      location.reload();
      return;
    }
  } catch (e) {
  }
  setTimeout(watch, 2000);
}
if (page.watch) setTimeout(watch, 2000);
)";

// Used by both Frame and PagesSecurityPolicy. The browser compares the digest with the exact text
// between the style tags, so a style added in one place alone would be refused.
std::string Style() {
    std::string style(kPageStyle);
    style += kServiceStyle;
    return style;
}

// A message of a page (a word or a coded text), escaped.
std::string Say(MessageId id, Language language, std::initializer_list<MessagePart> parts = {}) {
    return PageText(id, language, parts);
}

// "Q941: the token is not right", escaped, with its code as data.
std::string CodedHtml(const Message& message, Language language) {
    return "<p class=\"error\" data-code=\"" + HtmlEscape(message.Code()) + "\">" +
           HtmlEscape(message.Code()) + ": " +
           HtmlEscape(message.Text(language, ProcessCatalogue())) + "</p>\n";
}

// The texts the script looks up with say(). An id used there but not listed here would show as the
// bare id, since say() falls back to it.
std::string Words(Language language) {
    return PageWords({"svc-working", "Q944", "Q945"}, language);
}

// The page around MAIN: its head, the header with the service's links, and the script.
std::string Frame(Language language, const std::string& title, const std::string& body,
                  const std::string& main) {
    // TITLE, BODY and MAIN go in as they are: the caller has escaped them. BODY is a run of
    // attributes for the body tag, not content.
    std::string html = PageHead(language, title, "<style>" + Style() + "</style>\n");
    html += "<body " + body + " data-words=\"" + Words(language) + "\">\n";
    html += "<header><h1><a href=\"/\">" + Say("svc-title", language) +
            "</a></h1><nav><a href=\"/\">" + Say("svc-nav-jobs", language) +
            "</a><a href=\"/printers\">" + Say("svc-nav-printers", language) +
            "</a></nav></header>\n<main>\n";
    html += main;
    // The script runs as soon as it is read, so it comes after MAIN, whose buttons it looks up.
    // Nothing may be put between the tags and kScript, not even a line break, or the digest in the
    // policy no longer matches.
    html += "</main>\n<script>";
    html += kScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

// There is no default case, so a compiler that checks switches can point at a new state without a
// word. The held state leaves the switch and shares the return at the end.
MessageId StateWord(ServiceJobState state) {
    switch (state) {
        case ServiceJobState::kQueued:
            return "svc-state-queued";
        case ServiceJobState::kChecking:
            return "svc-state-checking";
        case ServiceJobState::kPrinting:
            return "svc-state-printing";
        case ServiceJobState::kDone:
            return "svc-state-done";
        case ServiceJobState::kFailed:
            return "svc-state-failed";
        case ServiceJobState::kCancelled:
            return "svc-state-cancelled";
        case ServiceJobState::kHeld:
            break;
    }
    return "svc-state-held";
}

std::string StateHtml(const ServiceJob& job, Language language) {
    // The state's name doubles as a CSS class, which is how kServiceStyle colours it; renaming a
    // state needs its rule there renamed too.
    std::string html = "<span class=\"state " + std::string(StateName(job.state)) + "\">" +
                       Say(StateWord(job.state), language) + "</span>";
    // The mark tells the reader that a cancel has been asked for but the job has not ended. Once
    // the state is final it would say nothing more.
    if (job.cancelRequested && !IsFinal(job.state))
        html += " <span class=\"state cancel-requested\">" + Say("svc-cancel-requested", language) +
                "</span>";
    return html;
}

std::string TimeHtml(std::int64_t millis) {
    // No time gives an empty text, which leaves the cell of the jobs table blank.
    if (millis <= 0)
        return "";
    const std::string text = Rfc3339(millis);
    return "<time datetime=\"" + text + "\">" + text + "</time>";
}

std::string LabelsText(const ServiceJob& job) {
    // A total of 0 means not known yet, so a job without a count shows "0/?" and one with five of
    // twenty labels done shows "5/20".
    return IntText(job.labelsDone) + "/" + (job.labels > 0 ? IntText(job.labels) : "?");
}

// What a page's script compares with the API's jobs to see whether the page is still true.
std::string Signature(const std::vector<ServiceJob>& jobs) {
    // Must give the same text as signature() in kScript, down to order and separators: two jobs
    // might give "7:printing:20:5,6:done:4:4". If the two rules drift apart, the page reloads
    // every two seconds. A change in anything but these four values does not cause a reload.
    std::string text;
    for (const ServiceJob& job : jobs) {
        text += (text.empty() ? "" : ",") + IntText(job.id) + ":" +
                std::string(StateName(job.state)) + ":" + IntText(job.labels) + ":" +
                IntText(job.labelsDone);
    }
    return text;
}

std::string JobLink(std::int64_t id) {
    return "/jobs/" + IntText(id);
}

// Percent-encodes a query value.
std::string QueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        // Unsigned, because a byte above 0x7F in a signed char would give a negative index into
        // kHex. Text is encoded byte by byte, so "é" in UTF-8 becomes "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

// The jobs page's address for QUERY starting below BEFOREID (0: the newest).
std::string JobsAddress(const JobsPageQuery& query, std::int64_t beforeId) {
    // The start comes from BEFOREID and not from query.beforeId, so one query serves for the
    // newest page and the next. A printer "A 1" with 50 gives "/?printer=A%201&before_id=50". The
    // result is not yet escaped for HTML: its "&" is the caller's to escape.
    std::string params;
    const auto add = [&](const char* name, std::string_view value) {
        params += params.empty() ? "?" : "&";
        params += name;
        params += '=';
        params += QueryValue(value);
    };
    if (query.state)
        add("state", StateName(*query.state));
    if (!query.printer.empty())
        add("printer", query.printer);
    if (beforeId > 0)
        add("before_id", IntText(beforeId));
    // The usual limit is left out to keep addresses short; the page falls back to its own default
    // when the parameter is missing.
    if (query.limit != JobsPageQuery{}.limit)
        add("limit", IntText(query.limit));
    return "/" + params;
}

// A JSON text of a job (its findings, error, options), or none when it is not JSON.
std::optional<nlohmann::json> ParsedJson(const std::string& text) {
    // The false turns off exceptions: a bad text gives a discarded value, told apart here from a
    // valid JSON null. An empty text is not JSON either.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// A member of a JSON object as text: a string as it is, anything else as JSON.
std::string MemberText(const nlohmann::json& object, const char* name) {
    // An absent member and a null both read as empty, so callers need one test to leave a part
    // out. A line given as the number 12 reads "12".
    if (!object.is_object() || !object.contains(name) || object[name].is_null())
        return "";
    const nlohmann::json& value = object[name];
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string FindingsHtml(const ServiceJob& job, Language language) {
    const auto findings = ParsedJson(job.findings);
    // Only a list known to be empty drops the section. Text that is not a JSON array is shown
    // below as it stands, so the reader still sees what was kept.
    if (findings && findings->is_array() && findings->empty())
        return "";
    std::string html =
        "<section class=\"findings\">\n<h3>" + Say("svc-findings", language) + "</h3>\n<ul>\n";
    if (!findings || !findings->is_array()) {
        html += "<li>" + HtmlEscape(job.findings) + "</li>\n";
    } else {
        // The bound keeps the page small for a job with a great many findings; the rest is counted
        // after the list.
        for (std::size_t i = 0; i < findings->size() && i < kPageFindings; ++i) {
            const nlohmann::json& f = (*findings)[i];
            // An item that is no object has no members to pick from, so its JSON is shown whole.
            if (!f.is_object()) {
                html +=
                    "<li>" +
                    HtmlEscape(f.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
                    "</li>\n";
                continue;
            }
            html += "<li><code>" + HtmlEscape(MemberText(f, "code")) + "</code>";
            // The message code, line and section are each written only when the finding has them;
            // the code and the message have their place in the item either way.
            if (const std::string code = MemberText(f, "message_code"); !code.empty())
                html += " <code>" + HtmlEscape(code) + "</code>";
            if (const std::string line = MemberText(f, "line"); !line.empty())
                html += " " + Say("svc-finding-line", language, {{"line", line}});
            if (const std::string section = MemberText(f, "section"); !section.empty())
                html += " [" + HtmlEscape(section) + "]";
            html += ": " + HtmlEscape(MemberText(f, "message")) + "</li>\n";
        }
    }
    html += "</ul>\n";
    // The link goes to the job in the API, where JobJson gives the findings without this bound.
    if (findings && findings->is_array() && findings->size() > kPageFindings) {
        html += "<p class=\"more\">" +
                Say("svc-more-findings", language,
                    {{"count", static_cast<long long>(findings->size() - kPageFindings)}}) +
                " <a href=\"/v1/jobs/" + IntText(job.id) + "\">JSON</a></p>\n";
    }
    return html + "</section>\n";
}

std::string ErrorHtml(const ServiceJob& job, Language language) {
    if (job.error.empty())
        return "";
    std::string html = "<section class=\"error\">\n<h3>" + Say("svc-error", language) + "</h3>\n";
    // ErrorJson remakes the message in the reader's language and gives null when the kept text is
    // no JSON object; then the text itself is shown.
    const nlohmann::json error = ErrorJson(job.error, language);
    if (error.is_object()) {
        const std::string code = MemberText(error, "code");
        html += "<p data-code=\"" + HtmlEscape(code) + "\"><code>" + HtmlEscape(code) +
                "</code>: " + HtmlEscape(MemberText(error, "message")) + "</p>\n";
    } else {
        html += "<p>" + HtmlEscape(job.error) + "</p>\n";
    }
    return html + "</section>\n";
}

// What the job was asked to do besides printing its records once: checked first, copies, a
// range of records.
std::string OptionsSaid(const ServiceJob& job, Language language) {
    // The parts come from Say and are already escaped, so the result goes into the page as HTML.
    // With the check off, one copy and no range it is empty, and the caller leaves the field out.
    const JobRunOptions options = OptionsOf(job.order.options);
    std::vector<std::string> said;
    if (options.check)
        said.push_back(Say("svc-check-first", language));
    if (options.copies != 1)
        said.push_back(Say("svc-copies", language, {{"count", options.copies}}));
    if (!options.recordsRange.empty())
        said.push_back(Say("svc-records-range", language, {{"range", options.recordsRange}}));
    std::string text;
    for (const std::string& s : said)
        text += (text.empty() ? "" : " · ") + s;
    return text;
}

// Both NAME and VALUE are taken as HTML, which lets a value hold a link or a time element. Plain
// text has to be escaped by the caller.
std::string Field(const std::string& name, const std::string& value) {
    return "<dt>" + name + "</dt><dd>" + value + "</dd>\n";
}

std::string LabelsHtml(const ServiceJob& job, Language language) {
    std::string html = "<section class=\"job\">\n<h3>" + Say("svc-labels", language) + "</h3>\n";
    // No count means two different things: a job that has ended has no labels to show, while for
    // one still on its way the number is not known yet.
    if (job.labels <= 0) {
        html += "<p class=\"empty\">" +
                (IsFinal(job.state) ? Say("web-no-labels", language)
                                    : Say("svc-labels-unknown", language)) +
                "</p>\n";
        return html + "</section>\n";
    }
    html += "<div class=\"labels\">\n";
    // Each picture is a request of its own that the service has to draw, and ServiceApi draws
    // kPreviewsAtOnce at a time and refuses those that wait too long. The bound on pictures per
    // page keeps that queue short.
    const std::int64_t shown = std::min(job.labels, kPageLabelPictures);
    // Labels are numbered from 1, in the picture's address as well as in the caption.
    for (std::int64_t n = 1; n <= shown; ++n) {
        const std::string number = IntText(n);
        html += "<figure id=\"label-" + number + "\"><img src=\"/v1/jobs/" + IntText(job.id) +
                "/labels/" + number + ".png\" alt=\"" +
                Say("page-label", language, {{"number", number}}) + "\"><figcaption>" +
                Say("page-label", language, {{"number", number}}) + "</figcaption></figure>\n";
    }
    html += "</div>\n";
    // Says how many labels have no picture here: if 20 were the bound, a job of 50 would give 30.
    if (job.labels > shown) {
        html += "<p class=\"more\">" +
                Say("svc-more-labels", language, {{"count", job.labels - shown}}) + "</p>\n";
    }
    return html + "</section>\n";
}

// The script posts to /v1/jobs/{id}/ followed by a button's data-call, so these values are the
// names of API actions. The ids "range" and "outcome" are looked up by the script as well and must
// stay as they are.
std::string ActionsHtml(const ServiceJob& job, Language language) {
    std::string html = "<section class=\"actions\">\n";
    // Both buttons call the same action. What differs is data-printed, which the script sends as
    // the boolean "printed" in the body.
    if (job.state == ServiceJobState::kHeld) {
        html += "<p>" + Say("svc-held-about", language) +
                "</p>\n<p><button type=\"button\" data-call=\"resolve\" data-printed=\"true\">" +
                Say("svc-resolve-printed", language) +
                "</button><button type=\"button\" data-call=\"resolve\" data-printed=\"false\">" +
                Say("svc-resolve-again", language) + "</button></p>\n";
    }
    html += "<p>";
    if (!IsFinal(job.state)) {
        html += "<button type=\"button\" data-call=\"cancel\">" + Say("svc-cancel", language) +
                "</button>";
    }
    // An empty field sends no records_range at all. While the field has text in it, busy() holds
    // back the reload that would wipe it. It stands outside a form, so the Enter key does not
    // submit anything.
    html += "<label>" + Say("svc-reprint-range", language) +
            " <input id=\"range\" name=\"records_range\" size=\"12\" maxlength=\"200\" "
            "autocomplete=\"off\"></label><button type=\"button\" data-call=\"reprint\">" +
            Say("svc-reprint", language) + "</button></p>\n";
    // Stays empty until a button is pressed. The script writes its progress or an error here, and
    // text in it also holds back the reload, so that the reader can finish reading an error.
    html += "<p id=\"outcome\" role=\"status\" aria-live=\"polite\"></p>\n</section>\n";
    return html;
}

// A state other than these three, an empty one included, reads as unknown instead of being shown
// raw.
MessageId PrinterStateWord(std::string_view state) {
    if (state == "idle")
        return "svc-printer-idle";
    if (state == "processing")
        return "svc-printer-processing";
    if (state == "stopped")
        return "svc-printer-stopped";
    return "svc-printer-unknown";
}

std::string StatusHtml(const std::optional<PrinterStatus>& status, Language language) {
    if (!status)
        return "<span class=\"empty\">" + Say("svc-no-status", language) + "</span>";
    // The colour follows Ready() and the word follows the state, so the two can differ: an idle
    // printer that is not ready shows its idle word in red. The classes are borrowed from the job
    // states.
    const bool ready = status->Ready();
    std::string html =
        "<span class=\"state " + std::string(ready ? "done" : "failed") + "\">" +
        Say(PrinterStateWord(status->state), language) + " · " +
        (ready ? Say("svc-printer-ready", language) : Say("svc-printer-not-ready", language)) +
        "</span>";
    if (!status->conditions.empty()) {
        html += "<ul class=\"conditions\">";
        for (const PrinterCondition& c : status->conditions) {
            // Keyword and text go in through HtmlEscape, not Say, since they come with the
            // printer's status and not from the catalogue.
            html += "<li><code>" + HtmlEscape(c.keyword) + "</code>";
            if (!c.text.empty())
                html += " " + HtmlEscape(c.text);
            html += "</li>";
        }
        html += "</ul>";
    }
    return html;
}

}  // namespace

// Gives NEXT back when it is a path on this service, otherwise "/". "/jobs/7" passes; "//host/x"
// does not, because a browser reads it as an address on another host, and it reads "/\" the same
// way. The caller still has to escape the result for HTML.
std::string PageAfterLogin(std::string_view next) {
    // The login form itself would only ask again.
    if (next.size() > 1000 || !next.starts_with('/') || next.starts_with("//") ||
        next.starts_with("/\\") || next == "/login" || next.starts_with("/login?"))
        return "/";
    for (const char c : next) {
        const auto u = static_cast<unsigned char>(c);
        // A line break or other control character must not reach the Location header, and browsers
        // may take a backslash for a slash. One such character anywhere drops the whole address.
        if (u < 0x20 || u == 0x7F || c == '\\')
            return "/";
    }
    return std::string(next);
}

std::string DestinationShown(std::string_view destination) {
    std::string shown(destination);
    // The user name and password of an address: between "//" and an "@" before the path.
    if (const std::size_t scheme = shown.find("://"); scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        // The host part ends at the first "/", "?" or "#", so an "@" further on in the path is
        // left alone. Searching back from there finds the last "@", which covers a password that
        // has one in it.
        const std::size_t end = shown.find_first_of("/?#", start);
        const std::size_t at = shown.rfind('@', end == std::string::npos ? shown.size() : end);
        if (at != std::string::npos && at >= start)
            shown.erase(start, at + 1 - start);
    }
    // The SNMP community, a password of its own.
    const std::size_t query = shown.find('?');
    if (query == std::string::npos)
        return shown;
    // The parameters to keep are gathered in a string of their own: rest is a view into shown, so
    // shown must not change until the loop has ended.
    std::string kept;
    std::string_view rest = std::string_view(shown).substr(query + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view param = rest.substr(0, amp);
        // At the last parameter rest becomes empty, which ends the loop.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Only the copy of the key is lowered, so "Community" is dropped as well while other
        // parameters keep their spelling. A parameter without "=" is its own key.
        std::string key(param.substr(0, param.find('=')));
        for (char& c : key)
            c = AsciiLower(c);
        if (key == "community")
            continue;
        kept += (kept.empty() ? "" : "&") + std::string(param);
    }
    // Cuts the "?" off too, so an address whose parameters were all dropped does not end in a lone
    // "?".
    shown.resize(query);
    if (!kept.empty())
        shown += "?" + kept;
    return shown;
}

std::string PagesSecurityPolicy() {
    // Everything is refused but what is named: pictures, API calls and forms on this server, and
    // the one style and one script by digest. A style attribute or an onclick in the HTML would
    // therefore have no effect; new looks belong in kServiceStyle and new behaviour in kScript.
    return "default-src 'none'; img-src 'self'; style-src " + CspDigest(Style()) + "; script-src " +
           CspDigest(kScript) +
           "; connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

std::string JobsPageHtml(const std::vector<ServiceJob>& jobs, const JobsPageQuery& query,
                         std::optional<std::int64_t> nextBeforeId,
                         const std::vector<std::string>& printerNames, Language language) {
    // The form sends state and printer and nothing else, so choosing a filter goes back to the
    // newest jobs and the usual limit.
    std::string main =
        "<form class=\"filter\" method=\"get\" action=\"/\">\n<select "
        "name=\"state\"><option value=\"\">" +
        Say("svc-any-state", language) + "</option>";
    // The states are listed by hand in the order the reader sees them; a new one has to be added
    // here before it can be chosen.
    for (const ServiceJobState state :
         {ServiceJobState::kQueued, ServiceJobState::kChecking, ServiceJobState::kPrinting,
          ServiceJobState::kHeld, ServiceJobState::kDone, ServiceJobState::kFailed,
          ServiceJobState::kCancelled}) {
        // Without a state in the query this comparison is false for each option, and the browser
        // shows the first one, "any".
        main += "<option value=\"" + std::string(StateName(state)) + "\"" +
                (query.state == state ? " selected" : "") + ">" + Say(StateWord(state), language) +
                "</option>";
    }
    main += "</select>\n<select name=\"printer\"><option value=\"\">" +
            Say("svc-any-printer", language) + "</option>";
    std::vector<std::string> names = printerNames;
    // The query may name a printer that is no longer in the settings. It is added to the choices,
    // or the form would show "any" above a list that is in fact filtered.
    if (!query.printer.empty() &&
        std::find(names.begin(), names.end(), query.printer) == names.end())
        names.push_back(query.printer);
    for (const std::string& name : names) {
        main += "<option value=\"" + HtmlEscape(name) + "\"" +
                (name == query.printer ? " selected" : "") + ">" + HtmlEscape(name) + "</option>";
    }
    main += "</select>\n<button type=\"submit\">" + Say("svc-filter", language) +
            "</button>\n</form>\n";
    if (jobs.empty()) {
        main += "<p class=\"empty\">" + Say("svc-no-jobs", language) + "</p>\n";
    } else {
        main += "<table class=\"jobs\">\n<thead><tr>";
        // Eight columns, in the order of the cells in the loop below; a change to one needs the
        // same change to the other.
        for (const MessageId column : {MessageId("svc-col-job"), MessageId("svc-col-state"),
                                       MessageId("svc-col-layout"), MessageId("svc-col-printer"),
                                       MessageId("svc-col-labels"), MessageId("svc-col-created"),
                                       MessageId("svc-col-started"), MessageId("svc-col-finished")})
            main += "<th>" + Say(column, language) + "</th>";
        main += "</tr></thead>\n<tbody>\n";
        for (const ServiceJob& job : jobs) {
            const std::string id = IntText(job.id);
            main += "<tr id=\"job-" + id + "\"><td><a href=\"" + JobLink(job.id) + "\">" +
                    Say("svc-job", language, {{"id", id}}) + "</a></td><td>" +
                    StateHtml(job, language) + "</td><td>" + HtmlEscape(job.order.layout) +
                    "</td><td>" + HtmlEscape(job.order.printer) + "</td><td>" + LabelsText(job) +
                    "</td><td>" + TimeHtml(job.createdAt) + "</td><td>" + TimeHtml(job.startedAt) +
                    "</td><td>" + TimeHtml(job.finishedAt) + "</td></tr>\n";
        }
        main += "</tbody>\n</table>\n";
    }
    // Both links keep the filter and the limit. If the list ends at job 101, the older link
    // carries before_id=101 and the next page begins below it.
    if (query.beforeId > 0 || nextBeforeId) {
        main += "<p class=\"paging\">";
        if (query.beforeId > 0) {
            main += "<a href=\"" + HtmlEscape(JobsAddress(query, 0)) + "\">" +
                    Say("svc-newest", language) + "</a>";
        }
        if (nextBeforeId) {
            main += "<a rel=\"next\" href=\"" + HtmlEscape(JobsAddress(query, *nextBeforeId)) +
                    "\">" + Say("svc-older", language) + "</a>";
        }
        main += "</p>\n";
    }
    std::string body = "data-page=\"jobs\"";
    // Older pages get no data-watch, so the script leaves them alone: new jobs would not appear on
    // them anyway.
    if (query.beforeId <= 0) {
        // The first page follows the queue; the API's list has the same order and bound.
        JobsPageQuery first = query;
        // Set back to the usual limit so that JobsAddress leaves it out. It is added below in any
        // case, since the API must list as many jobs as the page did or the signatures would
        // differ.
        first.limit = JobsPageQuery{}.limit;
        const std::string address = JobsAddress(first, 0);
        // Turns the page's address into the API's. With printer A and limit 100, "/?printer=A"
        // gives "/v1/jobs?printer=A&limit=100"; with no filter the address is "/" alone and the
        // result "/v1/jobs?limit=100".
        const std::string watch = "/v1/jobs" +
                                  (address.size() > 1 ? address.substr(1) + "&" : "?") +
                                  "limit=" + IntText(query.limit);
        body += " data-watch=\"" + HtmlEscape(watch) + "\" data-seen=\"" +
                HtmlEscape(Signature(jobs)) + "\"";
    }
    return Frame(language, Say("svc-title", language), body, main);
}

std::string ServiceJobPageHtml(const ServiceJob& job, Language language) {
    const std::string id = IntText(job.id);
    const std::string title = Say("svc-job", language, {{"id", id}});
    // This section stays open through the fields, the error, the findings and the actions, and is
    // closed before LabelsHtml, which opens its own.
    std::string main = "<section class=\"job\">\n<h2>" + title + " " + StateHtml(job, language) +
                       "</h2>\n<dl class=\"fields\">\n";
    main += Field(Say("svc-col-layout", language), HtmlEscape(job.order.layout));
    main += Field(Say("svc-col-printer", language), HtmlEscape(job.order.printer));
    main += Field(Say("svc-col-labels", language), LabelsText(job));
    // The options, the first job of a reprint, the printer's job id and the start and end times
    // get a row only when there is something to show.
    if (const std::string options = OptionsSaid(job, language); !options.empty())
        main += Field(Say("svc-options", language), options);
    if (job.order.reprintOf > 0) {
        main += Field(Say("svc-reprint-of", language),
                      "<a href=\"" + JobLink(job.order.reprintOf) + "\">" +
                          Say("svc-job", language, {{"id", job.order.reprintOf}}) + "</a>");
    }
    if (!job.printerJobId.empty())
        main += Field(Say("svc-printer-job-id", language), HtmlEscape(job.printerJobId));
    main += Field(Say("svc-col-created", language), TimeHtml(job.createdAt));
    if (job.startedAt > 0)
        main += Field(Say("svc-col-started", language), TimeHtml(job.startedAt));
    if (job.finishedAt > 0)
        main += Field(Say("svc-col-finished", language), TimeHtml(job.finishedAt));
    main += "</dl>\n";
    main += ErrorHtml(job, language);
    main += FindingsHtml(job, language);
    main += ActionsHtml(job, language);
    main += "</section>\n";
    main += LabelsHtml(job, language);
    std::string body = "data-page=\"job\" data-job=\"" + id + "\"";
    // A final job no longer changes and a held one waits for somebody to press a button, so
    // neither is polled. The signature is that of a list of one job, as the script wraps a single
    // job in a list too. It needs no escaping, being made of numbers and a state's name.
    if (!IsFinal(job.state) && job.state != ServiceJobState::kHeld)
        body += " data-watch=\"/v1/jobs/" + id + "\" data-seen=\"" + Signature({job}) + "\"";
    return Frame(language, title, body, main);
}

std::string PrintersPageHtml(const std::vector<PagePrinter>& printers, Language language) {
    std::string main;
    if (printers.empty()) {
        main = "<p class=\"empty\">" + Say("svc-no-printers", language) + "</p>\n";
    } else {
        main = "<table class=\"printers\">\n<thead><tr><th>" + Say("svc-col-printer", language) +
               "</th><th>" + Say("svc-destination", language) + "</th><th>" +
               Say("svc-status", language) + "</th></tr></thead>\n<tbody>\n";
        for (const PagePrinter& p : printers) {
            // The destination is stripped first and escaped after, so that the search for "&" and
            // "@" works on the plain address.
            main += "<tr><td>" + HtmlEscape(p.name) + "</td><td><code>" +
                    HtmlEscape(DestinationShown(p.destination)) + "</code></td><td>" +
                    StatusHtml(p.status, language) + "</td></tr>\n";
        }
        main += "</tbody>\n</table>\n";
    }
    // No data-watch here: the status is that of the moment the page was made, and the reader
    // reloads to see a new one.
    return Frame(language, Say("svc-nav-printers", language), "data-page=\"printers\"", main);
}

std::string LoginPageHtml(Language language, std::string_view next,
                          const std::optional<Message>& mistake) {
    std::string main = "<form class=\"login\" method=\"post\" action=\"/login\">\n<h2>" +
                       Say("svc-login", language) + "</h2>\n<p>" +
                       Say("svc-login-about", language) + "</p>\n";
    // There is a mistake to show when the form comes back after a wrong token; a first visit has
    // none.
    if (mistake)
        main += CodedHtml(*mistake, language);
    // The next page travels through the form as a hidden field. It is checked here because it
    // comes from the address, and the login route checks it again when it comes back from the
    // browser.
    main += "<label>" + Say("svc-token", language) +
            " <input type=\"password\" name=\"token\" autocomplete=\"current-password\" "
            "required autofocus></label>\n<input type=\"hidden\" name=\"next\" value=\"" +
            HtmlEscape(PageAfterLogin(next)) + "\">\n<button type=\"submit\">" +
            Say("svc-login", language) + "</button>\n</form>\n";
    return Frame(language, Say("svc-login", language), "data-page=\"login\"", main);
}

std::string ErrorPageHtml(int status, const Message& message, Language language) {
    const std::string title = Say("svc-error-title", language, {{"status", status}});
    // For a 401 the way on is the login form; after other errors the link leads back to the jobs.
    std::string main = "<section class=\"job\">\n<h2>" + title + "</h2>\n" +
                       CodedHtml(message, language) + "<p><a href=\"" +
                       (status == 401 ? "/login" : "/") + "\">" +
                       (status == 401 ? Say("svc-login", language) : Say("svc-back", language)) +
                       "</a></p>\n</section>\n";
    return Frame(language, title, "data-page=\"error\"", main);
}

}  // namespace quern
