/*
 * Serves the stored jobs to a browser: a front page, a page per job, JSON for the page script, and
 * the files and PDF of a job. The constructor registers a guard and one handler per address;
 * Start() then serves them on a thread of its own until Stop(). A handler takes the job number
 * from the address, reads the job from the store, and builds HTML or JSON in the language of the
 * request, or streams a file. The front page arrives empty, and its script fills it from
 * /api/jobs, while a job page comes complete and is only reloaded by the script. In memory the
 * handlers share the store, which they only read, and the count of PDFs being sent.
 */
#include "virtual_printer/web_view.h"

#include <signal.h>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "fields/numtext.h"
#include "pictures/contact_sheet.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/message.h"
#include "virtual_printer/http_server.h"
#include "virtual_printer/job_pdf.h"
#include "virtual_printer/job_store.h"
#include "virtual_printer/page_frame.h"
#include "virtual_printer/virtual_printer.h"

namespace quern {

namespace {

// Pages take their scripts and styles from the program's own addresses only, so that even a
// text that slipped through as markup could run nothing.
constexpr const char* kSecurityPolicy =
    "default-src 'none'; img-src 'self'; style-src 'self'; script-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Jobs (unless asked for more) and pictures per job that the front page lists.
constexpr std::size_t kJobsListed = 50;
// The card still gives the full number of labels, and the script turns the rest into a link: of 30
// labels, 24 are pictured and the link counts 6.
constexpr std::size_t kLabelsListed = 24;
// Distinct texts per card; those beyond are summed up in one further entry.
constexpr std::size_t kNotesListed = 8;
// PDF documents built at once.
constexpr int kPdfBuilds = 2;

// The language a request asks for (Accept-Language), else the process's.
Language LanguageOf(const httplib::Request& request) {
    return LanguageOfAcceptLanguage(request.get_header_value("Accept-Language"), ProcessLanguage());
}

// A word or text of a page in LANGUAGE, HTML-escaped.
std::string Say(MessageId id, Language language, std::initializer_list<MessagePart> parts = {}) {
    return PageText(id, language, parts);
}

// The words the script says, as the data-words of a page's body, in LANGUAGE.
std::string ScriptWords(Language language) {
    // An id that the script passes to say() must be in this list, since say() shows an unknown id
    // as an empty text.
    return PageWords(
        {"web-job", "web-receiving", "web-from", "web-bytes", "web-labels", "web-note-count",
         "page-label", "web-card-caption", "web-more", "web-no-jobs"},
        language);
}

// The head of every page: its language, title, and the style and script it loads.
std::string PageHead(Language language, const std::string& title) {
    // TITLE goes in as markup, so callers pass a text already escaped, as Say gives it. The script
    // needs its defer: it reads document.body as soon as it runs, and would find none while the
    // head is being read.
    return quern::PageHead(language, title,
                           "<link rel=\"stylesheet\" href=\"/style.css\">\n"
                           "<script src=\"/app.js\" defer></script>\n");
}

// Holds no job at all: data-page "jobs" makes the script call refresh(), which replaces the
// loading text inside the element with the id "jobs".
std::string IndexHtml(Language language) {
    return PageHead(language, Say("web-title", language)) +
           "<body data-page=\"jobs\" data-words=\"" + ScriptWords(language) + "\">\n<header><h1>" +
           Say("web-title", language) + "</h1></header>\n<main id=\"jobs\"><p class=\"empty\">" +
           Say("web-loading", language) + "</p></main>\n</body>\n</html>\n";
}

// The front page draws the jobs from /api/jobs and looks again every second; a job page of a
// job still arriving reloads itself when the job changes. Every text goes in as textContent.
constexpr const char* kScript = R"('use strict';
const words = JSON.parse(document.body.dataset.words || '{}');
function say(id, parts) {
  return (words[id] || '').replace(/\{(\w+)\}/g, (m, name) => String(parts[name]));
}
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function mm(dots, dotsPerMm) {
  return (dots / dotsPerMm).toFixed(1).replace(/\.0$/, '');
}
function jobCard(job) {
  const card = el('section', 'job');
  card.id = 'job-' + job.number;
  const h = el('h2');
  const link = el('a', '', say('web-job', {name: job.name}));
  link.href = job.page;
  h.append(link);
  if (job.receiving) h.append(' ', el('span', 'live', say('web-receiving', {})));
  if (job.cutOff) h.append(' ', el('span', 'cut', job.cutOff));
  card.append(h);
  const facts = el('p', 'facts');
  for (const f of [job.received, say('web-from', {sender: job.sender}),
                   say('web-bytes', {bytes: job.bytes}), say('web-labels', {count: job.labelCount}),
                   job.dpi + ' dpi'].concat(job.sizes)) {
    facts.append(el('span', '', f));
  }
  card.append(facts);
  if (job.noteSummary.length) {
    const ul = el('ul', 'notes');
    for (const n of job.noteSummary) ul.append(el('li', '', n.count > 1 ? say('web-note-count', n) : n.text));
    card.append(ul);
  }
  const grid = el('div', 'labels');
  for (const l of job.labels) {
    const fig = el('figure');
    const a = el('a');
    a.href = job.page + '#label-' + l.number;
    const img = el('img');
    img.src = l.picture;
    img.width = l.widthDots;
    img.height = l.heightDots;
    img.alt = say('page-label', {number: l.number});
    img.loading = 'lazy';
    a.append(img);
    fig.append(a, el('figcaption', '', say('web-card-caption', {number: l.number,
                     width: mm(l.widthDots, job.dotsPerMm), height: mm(l.heightDots, job.dotsPerMm)})));
    grid.append(fig);
  }
  card.append(grid);
  if (job.labelCount > job.labels.length) {
    const more = el('a', 'more', say('web-more', {count: job.labelCount - job.labels.length}));
    more.href = job.page;
    card.append(more);
  }
  return card;
}
let shown = -1;
async function refresh() {
  try {
    const r = await fetch('/api/jobs', {cache: 'no-store'});
    const data = await r.json();
    if (data.version !== shown) {
      shown = data.version;
      const main = document.getElementById('jobs');
      const cards = data.jobs.map(jobCard);
      if (!cards.length) cards.push(el('p', 'empty', say('web-no-jobs', {})));
      main.replaceChildren(...cards);
    }
  } catch (e) {
  }
  setTimeout(refresh, 1000);
}
async function watchJob(number, labels) {
  try {
    const r = await fetch('/api/jobs/' + number, {cache: 'no-store'});
    const job = await r.json();
    if (!job.receiving || job.labels.length !== labels) {
      location.reload();
      return;
    }
  } catch (e) {
  }
  setTimeout(() => watchJob(number, labels), 1000);
}
const page = document.body.dataset;
if (page.page === 'jobs') refresh();
if (page.receiving === '1') watchJob(page.job, Number(page.labels));
)";

// Dots per inch as a whole number, from 25.4 mm to the inch: 8 dots per mm give 203.2, so 203, and
// 12 give 304.8, so 305.
int Dpi(double dotsPerMm) {
    return RoundHalfAway(static_cast<long double>(dotsPerMm) * 25.4L);
}

// Millimetres with at most one decimal, as mm() of the script writes them: at 8 dots per mm, 812
// dots give "101.5" and 800 give "100".
std::string MmText(int dots, double dotsPerMm) {
    char text[32];
    // A job whose resolution is zero or negative is measured at 8 dots per mm, which also avoids a
    // division by zero.
    std::snprintf(text, sizeof text, "%.1f", dots / (dotsPerMm > 0 ? dotsPerMm : 8.0));
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

// The root of a job's addresses, used for its page, pictures and downloads. The patterns
// registered in the constructor spell the same path, so the two change together.
std::string PageOf(std::int64_t number) {
    return "/jobs/" + IntText(number);
}

// The distinct label sizes of the job, "100 × 60 mm".
std::vector<std::string> Sizes(const StoredJob& job) {
    std::vector<std::string> sizes;
    for (const auto& label : job.labels) {
        const std::string size = MmText(label.widthDots, job.dotsPerMm) + " × " +
                                 MmText(label.heightDots, job.dotsPerMm) + " mm";
        // Sizes are compared as written, not in dots, so that no size shows twice: at 24 dots per
        // mm, 2400 and 2401 dots both read "100". The order is that of first appearance.
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    }
    return sizes;
}

// The job's notes and its labels' legends, each text once with the number of labels it
// appears under.
nlohmann::json NoteSummary(const StoredJob& job, Language language) {
    // One distinct text, the code it first came with, and how often it was added.
    struct Seen {
        std::string text, code;
        std::int64_t count = 0;
    };
    // The list keeps the order of first appearance, and the map finds a text's place in it; the
    // map alone would sort the notes by their wording.
    std::vector<Seen> notes;
    std::map<std::string, std::size_t> at;
    const auto add = [&](const std::vector<std::string>& texts,
                         const std::vector<std::optional<Message>>& messages,
                         const std::vector<std::string>& codes, std::size_t i) {
        // Texts are told apart as they read in LANGUAGE, so two messages with the same wording
        // there become one entry.
        const std::string text = TextIn(language, texts, messages, i);
        // The index offered is the one a new entry is about to get. For a text already known,
        // emplace changes nothing and returns the earlier index.
        const auto [it, fresh] = at.emplace(text, notes.size());
        // The codes may be fewer than the texts; a text without one gets an empty code.
        if (fresh)
            notes.push_back({text, i < codes.size() ? codes[i] : "", 0});
        // Job notes and legends count alike: a text among the notes and under two labels ends at
        // 3.
        ++notes[it->second].count;
    };
    // The job's own notes go first, so they take the listed places ahead of the legends.
    for (std::size_t i = 0; i < job.notes.size(); ++i)
        add(job.notes, job.noteMessages, job.noteCodes, i);
    for (const auto& label : job.labels) {
        for (std::size_t i = 0; i < label.legend.size(); ++i)
            add(label.legend, label.legendMessages, label.legendCodes, i);
    }
    nlohmann::json summary = nlohmann::json::array();
    for (std::size_t i = 0; i < notes.size() && i < kNotesListed; ++i)
        summary.push_back(
            {{"code", notes[i].code}, {"text", notes[i].text}, {"count", notes[i].count}});
    // With 11 distinct texts, 8 are listed and this last entry speaks of 3 more. Its own count is
    // 1, so the script shows its text as it stands instead of adding a number to it.
    if (notes.size() > kNotesListed) {
        const Message more("Q830", {{"count", notes.size() - kNotesListed}});
        summary.push_back({{"code", more.Code()},
                           {"text", more.Text(language, ProcessCatalogue())},
                           {"count", 1}});
    }
    return summary;
}

// The last part is the picture's file name in the job's folder, which AnswerJobFile appends to the
// folder's path unchanged.
std::string PictureOf(std::int64_t job, std::int64_t label) {
    return PageOf(job) + "/" + PreviewFileName(label);
}

// The job's JSON with its texts in LANGUAGE, where their messages are known.
nlohmann::json LocalJson(const StoredJob& job, Language language) {
    // The texts are replaced by position, so JobToJson must write notes, labels and legends in the
    // order of the job's vectors, one object for each. With a shorter array, the index operator
    // would add entries instead of failing.
    nlohmann::json json = JobToJson(job);
    json["ending"] = TextIn(language, job.ending, job.endingMessage);
    json["cutOff"] = TextIn(language, job.cutOff, job.cutOffMessage);
    for (std::size_t i = 0; i < job.notes.size(); ++i)
        json["notes"][i]["text"] = TextIn(language, job.notes, job.noteMessages, i);
    for (std::size_t j = 0; j < job.labels.size(); ++j) {
        const StoredLabel& label = job.labels[j];
        for (std::size_t i = 0; i < label.legend.size(); ++i) {
            json["labels"][j]["legend"][i]["text"] =
                TextIn(language, label.legend, label.legendMessages, i);
        }
    }
    return json;
}

// The entry of one job on the front page; jobCard() of the script reads these fields by name.
nlohmann::json JobSummary(const StoredJob& job, Language language) {
    nlohmann::json json = LocalJson(job, language);
    // The full labels, with their legends, make way for a short list of numbers, sizes and picture
    // addresses. The count, sizes and notes below are taken from the job itself, so they still
    // cover the labels not listed.
    json.erase("labels");
    json["name"] = JobFolderName(job.number);
    json["page"] = PageOf(job.number);
    json["dpi"] = Dpi(job.dotsPerMm);
    json["labelCount"] = job.labels.size();
    json["sizes"] = Sizes(job);
    json["noteSummary"] = NoteSummary(job, language);
    nlohmann::json labels = nlohmann::json::array();
    for (std::size_t i = 0; i < job.labels.size() && i < kLabelsListed; ++i) {
        const StoredLabel& label = job.labels[i];
        labels.push_back({{"number", label.number},
                          {"widthDots", label.widthDots},
                          {"heightDots", label.heightDots},
                          {"picture", PictureOf(job.number, label.number)}});
    }
    json["labels"] = labels;
    return json;
}

// Keeps the labels complete, unlike JobSummary: watchJob() of the script compares their number
// with the one its page was drawn with, and a shortened list would make a long job's page reload
// again and again.
nlohmann::json JobDetail(const StoredJob& job, Language language) {
    nlohmann::json json = LocalJson(job, language);
    json["name"] = JobFolderName(job.number);
    json["page"] = PageOf(job.number);
    json["dpi"] = Dpi(job.dotsPerMm);
    json["download"] = PageOf(job.number) + "/job.prn";
    json["pdf"] = PageOf(job.number) + "/job.pdf";
    for (auto& label : json["labels"])
        label["picture"] = PictureOf(job.number, label["number"].get<std::int64_t>());
    return json;
}

// The job comes back by value, so a caller builds its whole answer from one state of the job even
// if labels are added meanwhile.
std::optional<StoredJob> FindJob(const JobStore& store, std::int64_t number) {
    return store.Find(number);
}

// Looks for the number only, so that a request for a single picture does not copy the job with all
// its labels and notes.
bool HasJob(const JobStore& store, std::int64_t number) {
    bool found = false;
    store.Look(
        [&](const std::map<std::int64_t, StoredJob>& jobs) { found = jobs.count(number) != 0; });
    return found;
}

// Takes digits only and checks nothing: the address patterns admit 1 to 15 digits, and 15 nines
// still fit in 64 bits. "407" runs through 4 and 40 to 407, and "042" gives 42.
std::int64_t NumberOf(const std::string& digits) {
    std::int64_t n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

void Secure(httplib::Response& res) {
    // A policy set by the handler stays, as for the contact sheet. httplib would add a second
    // header rather than replace the first, and a browser enforces both, so the sheet would lose
    // its inline style.
    if (!res.has_header("Content-Security-Policy"))
        res.set_header("Content-Security-Policy", kSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
}

// Returns nothing, so that a handler can end with "return NotFound(res)".
void NotFound(httplib::Response& res) {
    res.status = 404;
    res.set_content(Message("Q815").CodedText() + "\n", "text/plain; charset=utf-8");
}

// Sends a file of the job's folder, streamed.
void SendFile(httplib::Response& res, const std::string& path, const char* type,
              const std::string& attachment = "") {
    // With an error code a missing file does not raise, so it is answered with 404 below and not
    // with the 500 of the exception handler.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Shared because the provider below reads the file after this function has returned, and
    // because httplib keeps the provider in a std::function, which must be copyable.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (ec || !*file)
        return NotFound(res);
    if (!attachment.empty())
        res.set_header("Content-Disposition", "attachment; filename=\"" + attachment + "\"");
    // The length is fixed here: bytes the file gains while it is being sent are left out.
    res.set_content_provider(
        static_cast<std::size_t>(size), type,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // At most 64 KiB a call; httplib calls again with the next offset until the length is
            // reached. A file of 150000 bytes goes out as 65536, 65536 and 18928.
            std::string buffer(std::min<std::size_t>(length, 1 << 16), '\0');
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(file->gcount());
            // Reading nothing means the file has become shorter than announced; false ends the
            // answer, which could otherwise never reach its length.
            return got > 0 && sink.write(buffer.data(), got);
        });
}

}  // namespace

// One complete JSON object, so that AnswerJobList can join entries with commas without parsing
// them.
std::string JobSummaryText(const StoredJob& job, Language language) {
    return JsonText(JobSummary(job, language));
}

// The complete page of one job, or nullopt when the store has no such number.
std::optional<std::string> JobPageHtml(const JobStore& store, std::int64_t number,
                                       Language language) {
    const std::optional<StoredJob> found = FindJob(store, number);
    if (!found)
        return std::nullopt;
    const StoredJob& job = *found;
    const std::string name = JobFolderName(number);
    const std::string page = PageOf(number);
    const std::string jobName = Say("web-job", language, {{"name", name}});
    std::string html = PageHead(language, jobName);
    // These attributes steer the script: while data-receiving is "1" it asks for the job every
    // second, and reloads the page once the job has ended or has another number of labels than
    // data-labels. No data-words are needed, as this page's script writes no text.
    html += "<body data-page=\"job\" data-job=\"" + IntText(number) + "\" data-labels=\"" +
            IntText(static_cast<long long>(job.labels.size())) + "\" data-receiving=\"" +
            (job.receiving ? "1" : "0") + "\">\n";
    html += "<header><h1><a href=\"/\">" + Say("web-title", language) + "</a> › " + jobName +
            "</h1></header>\n<main>\n<section class=\"job\">\n<h2>" + jobName;
    if (job.receiving)
        html += " <span class=\"live\">" + Say("web-receiving", language) + "</span>";
    // An empty text means that the job was not cut off.
    if (!job.cutOff.empty()) {
        html += " <span class=\"cut\">" +
                HtmlEscape(TextIn(language, job.cutOff, job.cutOffMessage)) + "</span>";
    }
    // Texts taken straight from the job pass through HtmlEscape; those from Say are escaped
    // already, and a second pass would show the entities themselves.
    html += "</h2>\n<p class=\"facts\"><span>" + HtmlEscape(job.received) + "</span><span>" +
            Say("web-from", language, {{"sender", job.sender}}) + "</span><span>" +
            Say("web-bytes", language, {{"bytes", job.bytes}}) + "</span><span>" +
            Say("web-labels", language, {{"count", job.labels.size()}}) + "</span><span>" +
            IntText(Dpi(job.dotsPerMm)) + " dpi</span>";
    if (!job.ending.empty())
        html += "<span>" + HtmlEscape(TextIn(language, job.ending, job.endingMessage)) + "</span>";
    html += "</p>\n<p class=\"facts\"><span><a href=\"" + page + "/job.prn\" download>" +
            Say("web-download", language) + "</a></span><span><a href=\"" + page +
            "/job.pdf\">PDF</a></span>";
    // The contact sheet and the dump are linked only if they are on disk at this moment, so the
    // page offers no link that leads to a 404.
    const std::string folder = store.FolderOf(number);
    if (FileExists(folder + "/index.html"))
        html += "<span><a href=\"" + page + "/index.html\">" + Say("web-sheet", language) +
                "</a></span>";
    if (FileExists(folder + "/dump.txt"))
        html +=
            "<span><a href=\"" + page + "/dump.txt\">" + Say("web-dump", language) + "</a></span>";
    html += "</p>\n";
    if (!job.notes.empty()) {
        html += "<ul class=\"notes\">";
        for (std::size_t i = 0; i < job.notes.size(); ++i)
            html += "<li>" + HtmlEscape(TextIn(language, job.notes, job.noteMessages, i)) + "</li>";
        html += "</ul>\n";
    }
    html += "<div class=\"labels\">\n";
    for (const auto& label : job.labels) {
        const std::string n = IntText(label.number);
        // The id is the target of the front page's picture links, "#label-" and the number. Width
        // and height let the browser reserve the space before a picture loads, so the label jumped
        // to stays in place.
        html += "<figure id=\"label-" + n + "\"><a href=\"" + PictureOf(number, label.number) +
                "\"><img src=\"" + PictureOf(number, label.number) + "\" width=\"" +
                IntText(label.widthDots) + "\" height=\"" + IntText(label.heightDots) +
                "\" alt=\"" + Say("page-label", language, {{"number", n}}) + "\"></a><figcaption>" +
                Say("web-label-caption", language,
                    {{"number", n},
                     {"quantity", label.quantity},
                     {"width", MmText(label.widthDots, job.dotsPerMm)},
                     {"height", MmText(label.heightDots, job.dotsPerMm)}});
        if (!label.legend.empty()) {
            html += "<ul class=\"legend\">";
            for (std::size_t i = 0; i < label.legend.size(); ++i) {
                html += "<li>" +
                        HtmlEscape(TextIn(language, label.legend, label.legendMessages, i)) +
                        "</li>";
            }
            html += "</ul>";
        }
        html += "</figcaption></figure>\n";
    }
    if (job.labels.empty())
        html += "<p class=\"empty\">" + Say("web-no-labels", language) + "</p>\n";
    html += "</div>\n</section>\n</main>\n</body>\n</html>\n";
    return html;
}

namespace {

// What every answer goes through: a Host header the server answers to, the security headers,
// and a plain 500 with the error's text for a handler that raises.
void SetGuards(httplib::Server& s, const std::string& host) {
    // Runs before any route is tried: Unhandled lets the request go on to its handler, Handled
    // sends the 421 as the answer. The host is copied into the handler, which is called long after
    // this function has returned.
    s.set_pre_routing_handler([host](const httplib::Request& req, httplib::Response& res) {
        if (HostAllowed(req.get_header_value("Host"), host))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 421;
        res.set_content(Message("Q816").CodedText() + "\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { Secure(res); });
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, const std::exception_ptr& ep) {
            res.status = 500;
            // Stands for whatever is raised that is not a std::exception, as such a thing has no
            // text to show.
            std::string what = Message("Q902", {{"call", "quern"}, {"reason", "?"}}).CodedText();
            try {
                // An exception_ptr cannot be looked into; raising it again is the way to reach the
                // exception's type and message.
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = MessageOf(e).CodedText();
            } catch (...) {
            }
            res.set_content(what + "\n", "text/plain; charset=utf-8");
        });
}

// The newest jobs (?limit=n of them) as JSON, with the store's version.
void AnswerJobList(const JobStore& store, const httplib::Request& req, httplib::Response& res) {
    const Language language = LanguageOf(req);
    // The same address gives different texts for different languages, so a cache must keep them
    // apart.
    res.set_header("Vary", "Accept-Language");
    std::size_t limit = kJobsListed;
    if (req.has_param("limit")) {
        const auto n = ParseIntText(req.get_param_value("limit"));
        // Anything but a positive whole number is refused: "abc", "0" and "-3" all get a 400. A
        // limit above the number of jobs lists them all.
        if (!n || *n <= 0) {
            res.status = 400;
            res.set_content(Message("Q817").CodedText() + "\n", "text/plain; charset=utf-8");
            return;
        }
        limit = static_cast<std::size_t>(*n);
    }
    // Ended jobs bring the entry made when they ended; only jobs being received are
    // summed up here.
    std::string list;
    std::size_t listed = 0;
    std::int64_t version = 0;
    store.Look([&](const std::map<std::int64_t, StoredJob>& jobs) {
        // The map is sorted by job number, so walking it backwards starts with the highest, the
        // newest job.
        for (auto it = jobs.rbegin(); it != jobs.rend() && listed < limit; ++it, ++listed) {
            list += listed == 0 ? "" : ",";
            const StoredJob& job = it->second;
            // A kept entry has its texts already in one language, so the request's language
            // decides which one fits; an empty one is built on the spot.
            const std::string& kept =
                language == ProcessLanguage() ? job.summary : job.otherSummary;
            list += kept.empty() ? JobSummaryText(job, language) : kept;
        }
    });
    version = store.Version();
    res.set_header("Cache-Control", "no-store");
    res.set_content("{\"version\":" + IntText(version) + ",\"jobs\":[" + list + "]}",
                    "application/json");
}

// A file of a job's folder: its pictures, contact sheet, dump or bytes.
void AnswerJobFile(const JobStore& store, const httplib::Request& req, httplib::Response& res) {
    const std::int64_t number = NumberOf(req.matches[1]);
    // A job can still be pruned after this check; SendFile then finds no file and answers 404 as
    // well.
    if (!HasJob(store, number))
        return NotFound(res);
    // The address pattern admits four forms of name, none with a slash, so the path stays in the
    // job's folder. A wider pattern would let the request choose the path, and the last branch
    // below would send whatever it named as a picture.
    const std::string file = req.matches[2];
    const std::string path = store.FolderOf(number) + "/" + file;
    if (file == "job.prn")
        SendFile(res, path, "application/octet-stream", JobFolderName(number) + ".prn");
    else if (file == "index.html") {
        // The preview's contact sheet: its own inline style, no script.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'");
        SendFile(res, path, "text/html; charset=utf-8");
    } else if (file == "dump.txt")
        SendFile(res, path, "text/plain; charset=utf-8");
    else
        SendFile(res, path, "image/png");
}

// The job's pictures as a PDF, written as the client reads; BUILDS counts those being sent.
void AnswerJobPdf(const JobStore& store, const std::shared_ptr<std::atomic<int>>& builds,
                  const httplib::Request& req, httplib::Response& res) {
    const auto job = FindJob(store, NumberOf(req.matches[1]));
    if (!job)
        return NotFound(res);
    // Each build holds a picture file open and a piece in memory, for as long as its
    // client takes to read: a few at once, and the next ones are asked to come back.
    if (builds->fetch_add(1) >= kPdfBuilds) {
        builds->fetch_sub(1);
        res.status = 503;
        res.set_header("Retry-After", "2");
        res.set_content(Message("Q810", {{"count", kPdfBuilds}}).CodedText() + "\n",
                        "text/plain; charset=utf-8");
        return;
    }
    // A job still arriving may have pictures on their way to disk: the PDF shows those
    // written (each is written whole before it has its name).
    std::vector<std::string> pictures;
    // The list is fixed here: labels drawn later are not in this PDF, and one without a file yet
    // is passed over. With files for labels 1 and 3 only, the PDF holds those two.
    for (const auto& label : job->labels) {
        std::string path = store.FolderOf(job->number) + "/" + PreviewFileName(label.number);
        if (FileExists(path))
            pictures.push_back(std::move(path));
    }
    // Shared because the provider outlives this function and carries the writer's progress from
    // one call to the next. The place among the builds is given back by the last callback, when
    // httplib lets go of the provider, not when this function returns.
    auto writer = std::make_shared<JobPdfWriter>(std::move(pictures), job->dotsPerMm);
    res.set_header("Content-Disposition",
                   "inline; filename=\"" + JobFolderName(job->number) + ".pdf\"");
    // Page by page as the client reads; a picture that cannot be read (a job pruned
    // meanwhile) cuts the answer short rather than end it as if whole.
    res.set_chunked_content_provider(
        "application/pdf",
        [writer](std::size_t, httplib::DataSink& sink) {
            std::string piece;
            try {
                // Each call sends one piece. When none is left, done() writes the closing chunk
                // that tells the client the document is complete.
                if (!writer->Next(piece)) {
                    sink.done();
                    return true;
                }
            } catch (const std::exception&) {
                // Ends the answer without the closing chunk, by which the client can tell that the
                // document is incomplete.
                return false;
            }
            return sink.write(piece.data(), piece.size());
        },
        [builds](bool) { builds->fetch_sub(1); });
}

}  // namespace

// The handlers keep a reference to STORE, so it must outlive the view; VirtualPrinter declares its
// store before the view and therefore destroys it after. Ignoring SIGPIPE holds for the whole
// process: a write to a closed connection then returns an error instead.
WebView::WebView(const JobStore& store, const NetAddress& address, const WebViewLimits& limits)
    : server_(std::make_unique<HttpServer>(address.host, address.port, limits)) {
    // A browser that goes away mid-answer must not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    httplib::Server& s = *server_;
    // Every route here is a GET, so a request body has no use and 64 KiB is ample.
    s.set_payload_max_length(1 << 16);
    SetGuards(s, address.host);
    s.Get("/", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Vary", "Accept-Language");
        res.set_content(IndexHtml(LanguageOf(req)), "text/html; charset=utf-8");
    });
    s.Get("/style.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kPageStyle), "text/css; charset=utf-8");
    });
    s.Get("/app.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kScript, "text/javascript; charset=utf-8");
    });
    s.Get("/api/jobs", [&store](const httplib::Request& req, httplib::Response& res) {
        AnswerJobList(store, req, res);
    });
    // The whole path must match, so this takes /api/jobs/7 but not /api/jobs/7/x. A number of more
    // than 15 digits matches no route and never reaches NumberOf.
    s.Get(R"(/api/jobs/(\d{1,15}))", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto job = FindJob(store, NumberOf(req.matches[1]));
        if (!job)
            return NotFound(res);
        res.set_header("Cache-Control", "no-store");
        res.set_header("Vary", "Accept-Language");
        res.set_content(JsonText(JobDetail(*job, LanguageOf(req))), "application/json");
    });
    s.Get(R"(/jobs/(\d{1,15}))", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto html = JobPageHtml(store, NumberOf(req.matches[1]), LanguageOf(req));
        if (!html)
            return NotFound(res);
        res.set_header("Cache-Control", "no-store");
        res.set_header("Vary", "Accept-Language");
        res.set_content(*html, "text/html; charset=utf-8");
    });
    // Pictures need at least five digits: label-00012.png matches, label-12.png does not. A change
    // to PreviewFileName has to fit this pattern, or the pages would link to pictures that no
    // route serves.
    s.Get(R"(/jobs/(\d{1,15})/(label-\d{5,15}\.png|index\.html|dump\.txt|job\.prn))",
          [&store](const httplib::Request& req, httplib::Response& res) {
              AnswerJobFile(store, req, res);
          });
    // A route of its own, since the PDF is put together for each request and is not a file in the
    // job's folder.
    s.Get(R"(/jobs/(\d{1,15})/job\.pdf)",
          [&store, builds = pdfBuilds_](const httplib::Request& req, httplib::Response& res) {
              AnswerJobPdf(store, builds, req, res);
          });
}

// The serving thread uses this object, and destroying a std::thread that is still joinable ends
// the program, so it has to be joined first.
WebView::~WebView() {
    Stop();
}

int WebView::Port() const {
    return server_->Port();
}

// A call while the thread is there does nothing, so the server is not served twice.
void WebView::Start() {
    if (!thread_.joinable())
        thread_ = std::thread([this] { server_->Serve(); });
}

void WebView::Stop() {
    // Shutdown comes before the join: it makes Serve() return, and without it the join would wait
    // for a thread that goes on serving. A second Stop(), such as the destructor's after an
    // explicit one, finds nothing left to join.
    server_->Shutdown();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace quern
