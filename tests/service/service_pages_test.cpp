#include "service/service_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include <nlohmann/json.hpp>

#include "service/pages_digest.h"
#include "service/service_jobs.h"
#include "support/messages.h"
#include "virtual_printer/page_frame.h"

namespace quern::test {
namespace {

// The build's English catalogue, as the service reads it at start-up (its language stays
// Chinese, so that each page's language comes from its reader).
void UseEnglishCatalogue() {
    SetProcessMessages(Language::kChinese,
                       MessageCatalogue::Load((std::filesystem::path(QUERN_BINARY).parent_path() /
                                               "locale/en/LC_MESSAGES/quern.mo")
                                                  .string()));
}

ServiceJob Job(std::int64_t id, ServiceJobState state) {
    ServiceJob job;
    job.id = id;
    job.state = state;
    job.order.layout = "shipping";
    job.order.printer = "dock-1";
    job.createdAt = 1798970400000;  // 2027-01-03T10:00:00Z
    return job;
}

// A job whose every text is markup: its names, findings, error and printer job id.
ServiceJob HostileJob() {
    ServiceJob job = Job(7, ServiceJobState::kFailed);
    job.order.layout = "<script>document.title='layout'</script>";
    job.order.printer = "\"><img src=x onerror=alert(1)>";
    job.order.options = R"({"records_range": "1-2<b>range</b>", "copies": 2, "check": true})";
    job.findings =
        R"([{"code": "<i>code</i>", "line": 3, "section": "<u>sec</u>", "message": "<b>finding</b>"}])";
    job.error = R"({"code": "Q712", "message": "<em>error</em> & more"})";
    job.printerJobId = "<s>42</s>";
    job.labels = 2;
    return job;
}

std::vector<PagePrinter> HostilePrinters() {
    PrinterStatus status;
    status.state = "stopped";
    status.conditions = {{"media-empty-error", "<marquee>out of labels</marquee>"}};
    return {{"<script>printer</script>", "socket://127.0.0.1:9100?community=<q>", status},
            {"plain", "file:/tmp/x", std::nullopt}};
}

// Every page of the service, with texts from a hostile job, printers and client.
std::vector<std::pair<std::string, std::string>> EveryPage(Language language) {
    const ServiceJob hostile = HostileJob();
    ServiceJob held = Job(8, ServiceJobState::kHeld);
    held.order.printer = hostile.order.printer;
    // An error kept by its code and parts, one of them a message of its own.
    ServiceJob failed = Job(9, ServiceJobState::kFailed);
    failed.error = StoredErrorText(Message(
        "Q921",
        {{"field", "data"},
         {"reason", Message("svc-reason-not-in-codepage", {{"byte", 3}, {"codepage", "CP950"}})}}));
    return {
        {"jobs", JobsPageHtml({hostile, held}, {std::nullopt, "<xmp>filter</xmp>", 9, 100}, 6,
                              {"<b>a printer</b>"}, language)},
        {"job", ServiceJobPageHtml(hostile, language)},
        {"held job", ServiceJobPageHtml(held, language)},
        {"printers", PrintersPageHtml(HostilePrinters(), language)},
        {"login", LoginPageHtml(language, "/\"><script>x</script>", Message("Q941"))},
        {"error",
         ErrorPageHtml(404, Message("Q902", {{"call", "<h6>call</h6>"}, {"reason", "<img src=y>"}}),
                       language)},
        {"failed job", ServiceJobPageHtml(failed, language)},
    };
}

// Hostile texts in every place a page shows one: no tag of theirs reaches the page.
TEST(ServicePages, TextsFromJobsPrintersAndClientsStayText) {
    const std::regex tag(R"(<(script|img|b|i|u|em|s|q|h6|xmp|marquee)[\s>])");
    for (const auto& [name, html] : EveryPage(Language::kChinese)) {
        SCOPED_TRACE(name);
        // The page's own script and label pictures set aside.
        std::string rest = html;
        for (const char* own : {"<script>'use strict';", "<img src=\"/v1/jobs/7/labels/"})
            for (std::size_t at; (at = rest.find(own)) != std::string::npos;)
                rest.erase(at, 5);
        std::smatch found;
        EXPECT_FALSE(std::regex_search(rest, found, tag)) << found.str() << "\n" << html;
    }
    // And the texts are there, as text.
    const auto pages = EveryPage(Language::kChinese);
    EXPECT_NE(pages[1].second.find("&lt;script&gt;document.title=&#39;layout&#39;&lt;/script&gt;"),
              std::string::npos);
    EXPECT_NE(pages[1].second.find("&lt;b&gt;finding&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(pages[1].second.find("&lt;em&gt;error&lt;/em&gt; &amp; more"), std::string::npos);
    EXPECT_NE(pages[3].second.find("&lt;marquee&gt;out of labels"), std::string::npos);
}

TEST(ServicePages, EachPageInItsReadersLanguage) {
    UseEnglishCatalogue();
    for (const Language language : {Language::kEnglish, Language::kChinese}) {
        for (const auto& [name, html] : EveryPage(language)) {
            SCOPED_TRACE(name);
            const bool english = language == Language::kEnglish;
            EXPECT_NE(html.find(english ? "<html lang=\"en\">" : "<html lang=\"zh-Hant\">"),
                      std::string::npos);
            EXPECT_EQ(HasCjk(html), !english) << html;
        }
    }
}

// The job's page offers what can be done with the job in its state.
TEST(ServicePages, JobPageButtonsFollowTheState) {
    struct Case {
        ServiceJobState state;
        bool cancel, resolve, live;
    };
    const Case cases[] = {
        {ServiceJobState::kQueued, true, false, true},
        {ServiceJobState::kChecking, true, false, true},
        {ServiceJobState::kPrinting, true, false, true},
        {ServiceJobState::kHeld, true, true, false},
        {ServiceJobState::kDone, false, false, false},
        {ServiceJobState::kFailed, false, false, false},
        {ServiceJobState::kCancelled, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(StateName(c.state)));
        const std::string html = ServiceJobPageHtml(Job(3, c.state), Language::kChinese);
        EXPECT_EQ(html.find("data-call=\"cancel\"") != std::string::npos, c.cancel);
        EXPECT_EQ(html.find("data-call=\"resolve\" data-printed=\"true\"") != std::string::npos,
                  c.resolve);
        EXPECT_EQ(html.find("data-call=\"resolve\" data-printed=\"false\"") != std::string::npos,
                  c.resolve);
        EXPECT_NE(html.find("data-call=\"reprint\""), std::string::npos);
        // A job on its way follows the API, and its page says what it showed.
        EXPECT_EQ(html.find("data-watch=\"/v1/jobs/3\" data-seen=\"3:" +
                            std::string(StateName(c.state)) + ":0:0\"") != std::string::npos,
                  c.live);
        EXPECT_NE(html.find("class=\"state " + std::string(StateName(c.state)) + "\""),
                  std::string::npos);
    }
}

TEST(ServicePages, JobPageShowsItsFieldsAndABoundedNumberOfLabels) {
    ServiceJob job = HostileJob();
    job.labels = 30;
    job.labelsDone = 4;
    job.order.reprintOf = 5;
    const std::string html = ServiceJobPageHtml(job, Language::kChinese);
    const std::regex picture(R"(<img src="/v1/jobs/7/labels/(\d+)\.png")");
    std::vector<std::string> shown;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), picture);
         it != std::sregex_iterator(); ++it)
        shown.push_back((*it)[1]);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kPageLabelPictures));
    EXPECT_EQ(shown.front(), "1");
    EXPECT_EQ(shown.back(), std::to_string(kPageLabelPictures));
    EXPECT_NE(html.find(PageText("svc-more-labels", Language::kChinese,
                                 {{"count", 30 - kPageLabelPictures}})),
              std::string::npos);
    for (const char* want : {">4/30<", "href=\"/jobs/5\"", "data-code=\"Q712\"",
                             "<code>&lt;i&gt;code&lt;/i&gt;</code>", "&lt;s&gt;42&lt;/s&gt;",
                             "datetime=\"2027-01-03T10:00:00.000Z\"", "data-job=\"7\""})
        EXPECT_NE(html.find(want), std::string::npos) << want;
    EXPECT_NE(html.find(PageText("svc-finding-line", Language::kChinese, {{"line", 3}})),
              std::string::npos);
    EXPECT_NE(html.find(PageText("svc-copies", Language::kChinese, {{"count", 2}})),
              std::string::npos);

    // A job not yet built has no pictures to show; one that ended without labels says so.
    const std::string queued =
        ServiceJobPageHtml(Job(9, ServiceJobState::kQueued), Language::kChinese);
    EXPECT_EQ(queued.find("<img"), std::string::npos);
    EXPECT_NE(queued.find(PageText("svc-labels-unknown", Language::kChinese)), std::string::npos);
    const std::string failed =
        ServiceJobPageHtml(Job(9, ServiceJobState::kFailed), Language::kChinese);
    EXPECT_NE(failed.find(PageText("web-no-labels", Language::kChinese)), std::string::npos);
    // A long list of findings is cut, with the number left out.
    ServiceJob many = Job(11, ServiceJobState::kFailed);
    nlohmann::json findings = nlohmann::json::array();
    for (std::size_t i = 0; i < kPageFindings + 7; ++i)
        findings.push_back({{"code", "edge"}, {"message", "m"}});
    many.findings = findings.dump();
    const std::string manyPage = ServiceJobPageHtml(many, Language::kChinese);
    std::size_t items = 0;
    for (std::size_t at = 0; (at = manyPage.find("<li><code>edge", at)) != std::string::npos; ++at)
        ++items;
    EXPECT_EQ(items, kPageFindings);
    EXPECT_NE(manyPage.find(PageText("svc-more-findings", Language::kChinese, {{"count", 7}})),
              std::string::npos);
    // Findings and an error that are not the JSON they should be are still shown, as text.
    ServiceJob odd = Job(10, ServiceJobState::kFailed);
    odd.findings = "not json <b>";
    odd.error = "[1";
    const std::string oddPage = ServiceJobPageHtml(odd, Language::kChinese);
    EXPECT_NE(oddPage.find("not json &lt;b&gt;"), std::string::npos);
    EXPECT_NE(oddPage.find("<p>[1</p>"), std::string::npos);
}

TEST(ServicePages, JobsPageListsFiltersAndPages) {
    std::vector<ServiceJob> jobs = {Job(12, ServiceJobState::kPrinting),
                                    Job(11, ServiceJobState::kDone)};
    jobs[0].labels = 3;
    jobs[0].labelsDone = 1;
    jobs[0].order.printer = "dock 2&b";
    JobsPageQuery query;
    query.state = ServiceJobState::kPrinting;
    query.printer = "dock 2&b";
    query.beforeId = 13;
    const std::string html = JobsPageHtml(jobs, query, 11, {"dock-1"}, Language::kChinese);
    // Newest first, as given, each with its state, labels and link.
    const std::size_t first = html.find("id=\"job-12\"");
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, html.find("id=\"job-11\""));
    EXPECT_NE(html.find(">1/3<"), std::string::npos);
    EXPECT_NE(html.find("href=\"/jobs/12\""), std::string::npos);
    // The filter shows what was asked for, a printer not in the settings too.
    EXPECT_NE(html.find("<option value=\"printing\" selected>"), std::string::npos);
    EXPECT_NE(html.find("<option value=\"dock 2&amp;b\" selected>"), std::string::npos);
    EXPECT_NE(html.find("<option value=\"dock-1\">"), std::string::npos);
    // The next page keeps the filter; the link back to the newest drops the paging only.
    EXPECT_NE(html.find("href=\"/?state=printing&amp;printer=dock%202%26b&amp;before_id=11\""),
              std::string::npos);
    EXPECT_NE(html.find("href=\"/?state=printing&amp;printer=dock%202%26b\""), std::string::npos);
    // A later page stays as it is; the first follows the queue, with the API's same filter.
    EXPECT_EQ(html.find("data-watch"), std::string::npos);
    query.beforeId = 0;
    query.limit = 2;
    const std::string firstPage = JobsPageHtml(jobs, query, 11, {}, Language::kChinese);
    EXPECT_NE(firstPage.find("data-watch=\"/v1/jobs?state=printing&amp;printer=dock%202%26b&amp;"
                             "limit=2\" data-seen=\"12:printing:3:1,11:done:0:0\""),
              std::string::npos);

    const std::string empty = JobsPageHtml({}, {}, std::nullopt, {}, Language::kChinese);
    EXPECT_NE(empty.find(PageText("svc-no-jobs", Language::kChinese)), std::string::npos);
    EXPECT_EQ(empty.find("class=\"paging\""), std::string::npos);
}

TEST(ServicePages, PrintersPageShowsStatusAndNoCredentials) {
    const std::string html = PrintersPageHtml(HostilePrinters(), Language::kChinese);
    EXPECT_EQ(html.find("community"), std::string::npos);
    EXPECT_NE(html.find("<code>socket://127.0.0.1:9100</code>"), std::string::npos);
    EXPECT_NE(html.find("<code>media-empty-error</code>"), std::string::npos);
    EXPECT_NE(html.find(PageText("svc-printer-not-ready", Language::kChinese)), std::string::npos);
    EXPECT_NE(html.find(PageText("svc-no-status", Language::kChinese)), std::string::npos);
}

TEST(ServicePages, DestinationsLoseTheirCredentials) {
    const std::pair<const char*, const char*> cases[] = {
        {"socket://10.0.0.5:9100", "socket://10.0.0.5:9100"},
        {"ipp://user:secret@host:631/ipp/print", "ipp://host:631/ipp/print"},
        {"ipps://a@b@host/x?waiteof=true", "ipps://host/x?waiteof=true"},
        {"socket://h:9100?community=private&snmp-version=2c", "socket://h:9100?snmp-version=2c"},
        {"socket://h:9100?snmp=true&Community=private", "socket://h:9100?snmp=true"},
        {"lpd://h/queue?community=x", "lpd://h/queue"},
        {"dock-queue", "dock-queue"},
        {"file:/tmp/a@b", "file:/tmp/a@b"},
        {"socket://h/p@q", "socket://h/p@q"},
    };
    for (const auto& [given, shown] : cases)
        EXPECT_EQ(DestinationShown(given), shown) << given;
}

TEST(ServicePages, LoginSendsOnlyToThisServicesPages) {
    const std::pair<const char*, const char*> cases[] = {
        {"/jobs/3", "/jobs/3"},
        {"/?state=held&printer=a", "/?state=held&printer=a"},
        {"", "/"},
        {"jobs/3", "/"},
        {"//evil.example/", "/"},
        {"/\\evil.example/", "/"},
        {"https://evil.example/", "/"},
        {"/jobs/3\r\nSet-Cookie: x=1", "/"},
        {"/login?next=/jobs/3", "/"},
    };
    for (const auto& [next, page] : cases)
        EXPECT_EQ(PageAfterLogin(next), page) << next;
    const std::string html = LoginPageHtml(Language::kChinese, "/jobs/3", Message("Q941"));
    EXPECT_NE(html.find("method=\"post\" action=\"/login\""), std::string::npos);
    EXPECT_NE(html.find("type=\"password\" name=\"token\""), std::string::npos);
    EXPECT_NE(html.find("name=\"next\" value=\"/jobs/3\""), std::string::npos);
    EXPECT_NE(html.find("data-code=\"Q941\""), std::string::npos);
}

// The inline style and script run under the pages' policy: it names their digests.
TEST(ServicePages, SecurityPolicyAllowsThePagesOwnStyleAndScript) {
    const std::string html =
        ServiceJobPageHtml(Job(1, ServiceJobState::kQueued), Language::kChinese);
    const std::string policy = PagesSecurityPolicy();
    for (const char* element : {"style", "script"}) {
        const std::string open = std::string("<") + element + ">";
        const std::size_t start = html.find(open);
        ASSERT_NE(start, std::string::npos) << element;
        const std::size_t end = html.find(std::string("</") + element + ">", start);
        const std::string text = html.substr(start + open.size(), end - start - open.size());
        EXPECT_NE(policy.find(std::string(element) + "-src " + CspDigest(text)), std::string::npos)
            << policy;
    }
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
}

TEST(PagesDigest, KnownDigests) {
    const auto hex = [](std::string_view text) {
        std::string out;
        for (const std::uint8_t b : Sha256(text)) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
        return out;
    };
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(std::string(1000, 'a')),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    using namespace std::string_view_literals;
    const std::pair<std::string_view, const char*> base64[] = {
        {""sv, ""},        {"f"sv, "Zg=="},        {"fo"sv, "Zm8="},
        {"foo"sv, "Zm9v"}, {"foob"sv, "Zm9vYg=="}, {"\xff\xfe\x00"sv, "//4A"}};
    for (const auto& [text, coded] : base64)
        EXPECT_EQ(Base64(text), coded);
}

}  // namespace
}  // namespace quern::test
