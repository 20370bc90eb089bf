// `quern serve` for real: the program in a temporary folder on SQLite, the virtual printer as
// its socket printer, requests over loopback. The bytes a printer gets are those of
// `quern -o FILE` for the same job; bad requests get their status and code and queue nothing;
// a service killed mid-run and restarted loses no job and prints none twice.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/messages.h"
#include "support/ports.h"
#include "support/postgres_server.h"
#include "support/printer_peers.h"
#include "support/run.h"
#include "support/service_process.h"

namespace quern::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Start hands this to the service through QUERN_TOKEN and Auth sends it as the bearer token, so
// both ends agree without a test doing anything. Tests of refused access write their headers by
// hand instead of calling Auth.
constexpr const char* kToken = "s3cret-token";
// Ends in a slash, so a file name is appended directly: kExamples + "orders.csv".
const std::string kExamples = std::string(QUERN_SOURCE_DIR) + "/examples/";

// Every wait of these tests ends after this long.
constexpr auto kWait = 60s;

// A small validator of the OpenAPI document's schemas: types, required members, enums,
// nullable, $ref and allOf; enough to hold the answers to what the document says.
class OpenApi {
  public:
    explicit OpenApi(json doc) : doc_(std::move(doc)) {}

    // The schema of the answer of METHOD PATH (as the document writes the path) with STATUS.
    json ResponseSchema(const std::string& path, const std::string& method, int status) const {
        // The at() calls throw when the document has no such path, method or status, so an answer
        // the document does not mention ends the test with an exception instead of adding to the
        // list of faults. A status of 0, from a request that got no answer, ends the same way.
        const json& op = doc_.at("paths").at(path).at(method);
        json response = op.at("responses").at(std::to_string(status));
        // An answer may be written once under a name and referred to. RESPONSE is a copy, so the
        // referred node can take its place while doc_ stays as it was read.
        if (response.contains("$ref"))
            response = Resolve(response);
        return response.at("content").at("application/json").at("schema");
    }
    // What in VALUE does not fit SCHEMA; empty when it fits.
    std::vector<std::string> Check(const json& schema, const json& value,
                                   const std::string& at = "$") const {
        // Walk adds to this one list through the whole recursion, so a single check reports all
        // mismatches it comes across, each with its path, such as "$.jobs[0].id: null".
        std::vector<std::string> faults;
        Walk(schema, value, at, faults);
        return faults;
    }

  private:
    // Follows a reference within the same document, one key at a time from the root. For
    // "#/components/schemas/Job" the start of 2 skips "#/", then the keys "components", "schemas"
    // and "Job" are taken in turn. A key that is not there throws from at().
    json Resolve(const json& schema) const {
        std::string ref = schema.at("$ref");
        json node = doc_;
        for (std::size_t start = 2; start < ref.size();) {
            const std::size_t slash = ref.find('/', start);
            // On the last key no slash is found and the count becomes a huge number, which substr
            // cuts to the end of the string.
            const std::string key = ref.substr(start, slash - start);
            // The assignment takes its argument by value, so the child is copied out before the
            // node that holds it is replaced.
            node = node.at(key);
            start = slash == std::string::npos ? ref.size() : slash + 1;
        }
        return node;
    }
    // Checks V against S and calls itself for references, allOf parts, members and elements,
    // lengthening AT on the way down. Only the keywords handled here count: members the schema
    // does not name pass, and any other keyword in the schema is passed over.
    void Walk(const json& s, const json& v, const std::string& at,
              std::vector<std::string>& faults) const {
        // A reference stands for the whole schema, so whatever is written beside it is not read.
        // It is followed before the null test because "nullable" belongs to the schema it leads
        // to.
        if (s.contains("$ref"))
            return Walk(Resolve(s), v, at, faults);
        // Null is settled here, before the type and the allOf parts, which would each reject it.
        // "nullable" is read from this schema alone, so a schema that puts it beside allOf accepts
        // null whatever its parts say.
        if (v.is_null()) {
            if (!s.value("nullable", false))
                faults.push_back(at + ": null");
            return;
        }
        // The value has to fit all the parts, at the same path. There is no return afterwards: a
        // type, enum or properties written beside allOf are checked as well.
        if (s.contains("allOf")) {
            for (const json& part : s["allOf"])
                Walk(part, v, at, faults);
        }
        // The lookup with contains comes first because operator[] on a constant json needs the key
        // to exist.
        if (s.contains("enum") &&
            std::find(s["enum"].begin(), s["enum"].end(), v) == s["enum"].end())
            faults.push_back(at + ": not in enum: " + v.dump());
        // A schema without a type accepts a value of any type. "integer" wants a number parsed as
        // an integer, so 2.0 does not fit it, while "number" takes both 2 and 2.0. A type name not
        // listed here fits nothing.
        const std::string type = s.value("type", "");
        const bool fits =
            type.empty() || (type == "object" && v.is_object()) ||
            (type == "array" && v.is_array()) || (type == "string" && v.is_string()) ||
            (type == "integer" && v.is_number_integer()) || (type == "number" && v.is_number()) ||
            (type == "boolean" && v.is_boolean());
        // With the wrong type there are no members or elements worth looking at, so the walk ends
        // here with one fault instead of a string of follow-ups.
        if (!fits) {
            faults.push_back(at + ": not " + type + ": " + v.dump());
            return;
        }
        // Asked of the value and not of the schema's type, so that an allOf part giving only
        // "required" or "properties" is still applied.
        if (v.is_object()) {
            const json required = s.value("required", json::array());
            const json properties = s.value("properties", json::object());
            for (const json& name : required) {
                if (!v.contains(name.get<std::string>()))
                    faults.push_back(at + ": no " + name.get<std::string>());
            }
            // Only members that are present are walked. An absent one is a fault solely when
            // "required" names it, and the loop above has reported that already.
            for (const auto& [name, sub] : properties.items()) {
                if (v.contains(name))
                    Walk(sub, v[name], at + "." + name, faults);
            }
        }
        if (v.is_array() && s.contains("items")) {
            for (std::size_t i = 0; i < v.size(); ++i)
                Walk(s["items"], v[i], at + "[" + std::to_string(i) + "]", faults);
        }
    }
    json doc_;
};

// What the tests keep of an HTTP answer. A status of 0 means that no answer came; RAW keeps the
// text as it was received, for failure messages when BODY could not be parsed.
struct Answer {
    int status = 0;
    json body;
    std::string raw;
    std::string location;
};

Answer AnswerOf(const httplib::Result& r) {
    Answer a;
    // Without a response there is nothing to dereference. The default Answer with status 0 makes
    // the caller's status comparison fail instead.
    if (!r)
        return a;
    a.status = r->status;
    a.raw = r->body;
    a.location = r->get_header_value("Location");
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // is no object, so that CodeOf returns "" for it.
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

// The error code of an error answer; "" when it is none.
std::string CodeOf(const Answer& a) {
    // Both tests are needed: the body may be no object at all, as after a failed parse, or a
    // normal answer without an "error" member.
    if (!a.body.is_object() || !a.body.contains("error"))
        return "";
    return a.body["error"].value("code", "");
}

// The layouts of the examples in a folder of their own: shipping (fixed columns, a logo),
// orders (fields by name), product (UTF-8).
void WriteLayouts(const TempDir& dir) {
    // The bitmap is copied next to shipping.ini under its own name, so the layout finds it as it
    // does in the examples folder.
    for (const char* name : {"shipping.ini", "logo.bmp", "orders.ini"})
        dir.Write(std::string("layouts/") + name, ReadFile(kExamples + name));
    // Written under a shorter name: a job names its layout by the file name without ".ini", here
    // "product".
    dir.Write("layouts/product.ini", ReadFile(kExamples + "product-utf8.ini"));
    // A layout beside the folder, which no job may reach.
    dir.Write("outside/other.ini", ReadFile(kExamples + "shipping.ini"));
}

// A service with the virtual printer as "dock-1", on SQLite in its own folder.
class Service : public testing::Test {
  protected:
    // Prepares the folder and checks the printer but does not start the service; each test calls
    // Start with the options it needs.
    void SetUp() override {
        WriteLayouts(dir_);
        // A layout whose text item cannot be read: the check finds it on every label.
        dir_.Write("layouts/broken.ini", ReadFile(kExamples + "shipping.ini") +
                                             "\r\n[I9]\r\nHorizontal=5\r\nVertical=5\r\n"
                                             "Image=missing-picture.bmp\r\n");
        // Args writes this port into the destination of "dock-1", so without it no job could reach
        // the printer.
        ASSERT_GT(printer_.Port(), 0);
    }
    // The service ends cleanly, and no sanitizer said anything of it.
    void TearDown() override {
        // There is no service when the test stopped before Start, for instance because SetUp
        // failed.
        if (!service_)
            return;
        // Runs after the test's body has returned, when its local objects, such as a slow printer,
        // are already gone. A test that leaves a long job behind therefore has to cancel it or see
        // it end first.
        EXPECT_EQ(service_->Stop(SIGTERM), 0) << service_->Err();
        EXPECT_EQ(service_->Err().find("Sanitizer"), std::string::npos) << service_->Err();
    }
    // Port 0 lets the system choose a free port, which ServiceProcess then reports, so test runs
    // do not collide. MORE goes last, and a later --printer of the same name takes the place of
    // the earlier one: the test of another site redefines "dock-1" this way. "office" points at a
    // port where nobody is expected to listen.
    std::vector<std::string> Args(std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {
            "--listen",
            "127.0.0.1:0",
            "--layouts",
            dir_ / "layouts",
            "--state-dir",
            dir_ / "state",
            "--printer",
            "dock-1=socket://127.0.0.1:" + std::to_string(printer_.Port()) + "?snmp=false",
            "--printer",
            "office=ipp://127.0.0.1:1/ipp/print"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Starts the service, or starts it anew on the same folder: the state folder is kept, so jobs
    // of the earlier run are still there. ExpectDocumented needs the API document fetched at the
    // end, so Start comes before any use of it. The ASSERTs here leave only Start; the test itself
    // runs on, with the failure recorded.
    void Start(std::vector<std::string> more = {}, const std::string& token = kToken) {
        // The output of the earlier process goes away with its object, so it is searched now.
        // TearDown sees only the last one.
        if (service_) {
            EXPECT_EQ(service_->Err().find("Sanitizer"), std::string::npos) << service_->Err();
        }
        // emplace destroys the earlier ServiceProcess before it builds the new one, so two
        // services never hold the state folder at once through this member.
        service_.emplace(dir_.Path(), Args(std::move(more)),
                         std::vector<std::string>{"QUERN_TOKEN=" + token});
        ASSERT_GT(service_->Port(), 0) << service_->Err();
        // The document comes from the running service itself, so answers are held to what this
        // very program says of them.
        Answer doc = Get("/v1/openapi.json");
        ASSERT_EQ(doc.status, 200);
        api_.emplace(doc.body);
    }

    // Sends kToken whatever token Start was given. With an empty token the service accepts the
    // header all the same, which the document request in Start relies on.
    httplib::Headers Auth() const { return {{"Authorization", std::string("Bearer ") + kToken}}; }
    Answer Get(const std::string& path) {
        auto c = service_->Client();
        return AnswerOf(c.Get(path, Auth()));
    }
    // For bodies that are valid JSON. Note that json{} is sent as the text null and json::object()
    // as {}; the tests use both.
    Answer Post(const std::string& path, const json& body, httplib::Headers more = {}) {
        return PostText(path, body.dump(), std::move(more));
    }
    // Takes the body as text, so that a test can send something that is no JSON. Headers is a
    // multimap: MORE is added to the authorization and does not replace it.
    Answer PostText(const std::string& path, const std::string& body, httplib::Headers more = {}) {
        auto c = service_->Client();
        httplib::Headers headers = Auth();
        headers.insert(more.begin(), more.end());
        return AnswerOf(c.Post(path, headers, body, "application/json"));
    }
    // The answer fits the document's schema for PATH (as the document writes it).
    void ExpectDocumented(const Answer& a, const std::string& path, const std::string& method) {
        // The status of the answer chooses the schema, so error answers are checked against their
        // own description and not against that of success.
        const std::vector<std::string> faults =
            api_->Check(api_->ResponseSchema(path, method, a.status), a.body);
        EXPECT_TRUE(faults.empty()) << method << " " << path << " " << a.status << ": "
                                    << testing::PrintToString(faults) << "\n"
                                    << a.raw;
    }
    // The job once it is final (or held).
    json WaitEnd(std::int64_t id) {
        // Polls through the API until the state can no longer change by itself. "held" counts as
        // an end because such a job waits for a person's decision. When the time runs out the
        // failure is recorded and the job as last seen is returned, so the caller goes on and its
        // own expectations show more. The steady clock keeps the limit right if the system time is
        // changed meanwhile.
        const auto until = std::chrono::steady_clock::now() + kWait;
        json job;
        while (std::chrono::steady_clock::now() < until) {
            const Answer a = Get("/v1/jobs/" + std::to_string(id));
            job = a.body;
            const std::string state = job.value("state", "");
            if (state == "done" || state == "failed" || state == "cancelled" || state == "held")
                return job;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "job " << id << " did not end: " << job.dump();
        return job;
    }
    // Counts one page, so the number is right up to 500 jobs. That is enough here: the callers
    // expect 0 or 1.
    std::int64_t JobCount() {
        const Answer a = Get("/v1/jobs?limit=500");
        return static_cast<std::int64_t>(a.body["jobs"].size());
    }
    // The bytes `quern -o` writes for LAYOUT (in the layouts folder) and DATA with OPTIONS.
    std::string Reference(const std::string& layout, const std::string& data,
                          std::vector<std::string> options = {}) const {
        // The expected bytes come from the command line run in a folder of its own, but with the
        // layout file the service reads. A difference between the two outputs can then come only
        // from the way the job was taken in and sent, not from another input.
        TempDir work;
        const std::string dataFile = work.Write("data", data);
        std::vector<std::string> args = {dir_ / ("layouts/" + layout + ".ini"), dataFile, "-o",
                                         work / "job.prn"};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = RunQuern(args, work.Path());
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(work / "job.prn");
    }

    // Members are destroyed in reverse order, so the service goes before the printer it sends to
    // and the folder it works in. Keep this order when adding a member.
    TempDir dir_;
    VirtualPrinterProcess printer_;
    std::optional<ServiceProcess> service_;
    std::optional<OpenApi> api_;
};

TEST_F(Service, PrintsEachJobAsTheCommandLineWritesIt) {
    Start();
    const std::string shipping = ReadFile(kExamples + "shipping.txt");
    const std::string orders = ReadFile(kExamples + "orders.csv");
    // The same two orders are used twice: as JSON objects in the request's "records", and as one
    // object a line for the command line. The nested "ship" object corresponds to the columns
    // ship.city and ship.zip of the CSV case below.
    json records = json::array();
    for (const char* line :
         {R"({"order":"A-1","name":"Ada","ship":{"city":"London","zip":"E1"},"qty":1})",
          R"({"order":"A-2","name":"Grace","ship":{"city":"NYC","zip":"1"},"qty":2})"})
        records.push_back(json::parse(line));
    std::string recordLines;
    for (const json& r : records)
        recordLines += r.dump() + "\n";
    // Pairs each request with the command line that must give the same bytes. "check" has no
    // option on the other side because a check without findings changes nothing in the output. In
    // the code page case the request brings U+738B U+540D as UTF-8 while the reference file holds
    // them as the Big5 bytes A4 FD and A6 57, the last written as the letter W.
    const struct {
        json body;
        std::string layout, data;
        std::vector<std::string> options;
    } cases[] = {
        {{{"layout", "shipping"}, {"data", shipping}}, "shipping", shipping, {}},
        {{{"layout", "shipping"},
          {"data", shipping},
          {"copies", 2},
          {"records_range", "2-3"},
          {"now", "2027-01-03T10:00:00"}},
         "shipping",
         shipping,
         {"--copies", "2", "--records", "2-3", "--now", "2027-01-03T10:00:00"}},
        {{{"layout", "orders"}, {"data", orders}, {"header", true}, {"check", true}},
         "orders",
         orders,
         {"--header"}},
        {{{"layout", "orders"}, {"records", records}},
         "orders",
         recordLines,
         {"--data-format", "jsonl"}},
        // Text as JSON brings it (UTF-8) becomes the job's code page: Big5 by default, or
        // UTF-8 as asked.
        {{{"layout", "orders"},
          {"header", true},
          {"data",
           "order,name,ship.city,ship.zip,weight,qty\nA-1,\"\u738b\u540d\",Taipei,100,1,1\n"}},
         "orders",
         "order,name,ship.city,ship.zip,weight,qty\nA-1,\"\xa4\xfd\xa6W\",Taipei,100,1,1\n",
         {"--header"}},
        {{{"layout", "product"},
          {"codepage", "UTF-8"},
          {"data", ReadFile(kExamples + "product-utf8.txt")}},
         "product",
         ReadFile(kExamples + "product-utf8.txt"),
         {"--codepage", "UTF-8"}},
    };
    // The virtual printer numbers its jobs from 1. Since each case waits for its end before the
    // next is posted, the counter names the case's own job.
    int printed = 0;
    for (const auto& c : cases) {
        json body = c.body;
        body["printer"] = "dock-1";
        const Answer posted = Post("/v1/jobs", body);
        ASSERT_EQ(posted.status, 202) << posted.raw;
        ExpectDocumented(posted, "/v1/jobs", "post");
        const std::int64_t id = posted.body["id"];
        EXPECT_EQ(posted.location, "/v1/jobs/" + std::to_string(id));
        const json job = WaitEnd(id);
        EXPECT_EQ(job["state"], "done") << job.dump();
        EXPECT_EQ(job["labels"], job["labels_done"]);
        // Keeps the comparison above from passing with 0 of 0 labels.
        EXPECT_GT(job["labels"].get<int>(), 0);
        EXPECT_FALSE(job["finished_at"].is_null());
        ExpectDocumented(Get("/v1/jobs/" + std::to_string(id)), "/v1/jobs/{id}", "get");
        EXPECT_EQ(printer_.Job(++printed), Reference(c.layout, c.data, c.options)) << body.dump();
    }
    // No case printed a second time after its bytes were compared.
    EXPECT_EQ(printer_.JobCount(), printed);

    // Newest first, paged by id, filtered.
    const Answer page = Get("/v1/jobs?limit=2");
    ExpectDocumented(page, "/v1/jobs", "get");
    ASSERT_EQ(page.body["jobs"].size(), 2u);
    // The folder is new, so the six cases have the ids 1 to 6. A page of two holds 6 and 5, and
    // next_before_id is the last id shown. before_id leaves out that id itself: the next request
    // gives 4, 3, 2 and 1, and as nothing is left after them there is no further page.
    EXPECT_EQ(page.body["jobs"][0]["id"], 6);
    EXPECT_EQ(page.body["next_before_id"], 5);
    const Answer rest = Get("/v1/jobs?limit=5&before_id=5");
    ASSERT_EQ(rest.body["jobs"].size(), 4u);
    EXPECT_EQ(rest.body["jobs"][3]["id"], 1);
    EXPECT_TRUE(rest.body["next_before_id"].is_null());
    EXPECT_EQ(Get("/v1/jobs?state=done&printer=dock-1").body["jobs"].size(), 6u);
    EXPECT_EQ(Get("/v1/jobs?state=queued").body["jobs"].size(), 0u);
    // A bound in the year 2000 lies before all these jobs: as "until" it leaves none, as "since"
    // it leaves all six.
    EXPECT_EQ(Get("/v1/jobs?until=2000-01-01T00:00:00Z").body["jobs"].size(), 0u);
    EXPECT_EQ(Get("/v1/jobs?since=2000-01-01T00:00:00Z").body["jobs"].size(), 6u);
}

TEST_F(Service, CheckWithFindingsFailsWithThemAndPrintsNothing) {
    Start();
    // The added picture item makes the check find something on each label. With "check" set the
    // findings end the job before any byte is sent, so labels_done stays 0.
    const Answer posted = Post("/v1/jobs", {{"layout", "broken"},
                                            {"printer", "dock-1"},
                                            {"check", true},
                                            {"data", ReadFile(kExamples + "shipping.txt")}});
    ASSERT_EQ(posted.status, 202) << posted.raw;
    const json job = WaitEnd(posted.body["id"]);
    EXPECT_EQ(job["state"], "failed");
    EXPECT_EQ(job["error"]["code"], "Q935");
    ASSERT_FALSE(job["findings"].empty());
    EXPECT_TRUE(job["findings"][0].contains("code"));
    EXPECT_TRUE(job["findings"][0].contains("message"));
    EXPECT_EQ(job["labels_done"], 0);
    ExpectDocumented(Get("/v1/jobs/" + std::to_string(job["id"].get<int>())), "/v1/jobs/{id}",
                     "get");
    // A job that stops at a record fails with the record's error, and nothing of it prints.
    const Answer bad = Post("/v1/jobs", {{"layout", "shipping"},
                                         {"printer", "dock-1"},
                                         {"data", std::string("P000000101\0Ada\r\n", 17)}});
    // This job asked for no check, so its error has to be that of the record and not Q935, the
    // code for findings. The explicit length in its data keeps the zero byte, where a plain C
    // string would have ended.
    const json failed = WaitEnd(bad.body["id"]);
    EXPECT_EQ(failed["state"], "failed");
    ASSERT_TRUE(failed["error"].is_object()) << failed.dump();
    EXPECT_NE(failed["error"]["code"], "Q935");
    EXPECT_EQ(failed["labels_done"], 0);
    // That nothing arrives cannot be polled for, so stray bytes get a moment to show up before the
    // count.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(printer_.JobCount(), 0);

    // A job's error is kept as its code and parts, and read in the reader's language.
    for (const json& ended : {job, failed}) {
        const std::string path = "/v1/jobs/" + std::to_string(ended["id"].get<int>());
        // One client asks for the same ended job twice and only Accept-Language differs. The codes
        // must agree and the texts must not share a language, which shows that the message is made
        // when the job is read and not when it failed.
        auto c = service_->Client();
        httplib::Headers english = Auth(), chinese = Auth();
        english.insert({"Accept-Language", "en"});
        chinese.insert({"Accept-Language", "zh-TW"});
        const Answer inEnglish = AnswerOf(c.Get(path, english));
        const Answer inChinese = AnswerOf(c.Get(path, chinese));
        EXPECT_EQ(inEnglish.body["error"]["code"], ended["error"]["code"]);
        EXPECT_EQ(inChinese.body["error"]["code"], ended["error"]["code"]);
        const std::string englishText = inEnglish.body["error"].value("message", "");
        EXPECT_FALSE(englishText.empty());
        EXPECT_FALSE(HasCjk(englishText)) << englishText;
        EXPECT_TRUE(HasCjk(inChinese.body["error"].value("message", ""))) << inChinese.raw;
    }
}

TEST_F(Service, IdempotencyKeyGivesTheSameJobBackAndRefusesAnotherBody) {
    Start();
    const json body = {{"layout", "orders"},
                       {"printer", "dock-1"},
                       {"header", true},
                       {"data", ReadFile(kExamples + "orders.csv")}};
    // The key is sent in a header, apart from the body, so the same body can be posted with and
    // without it.
    const httplib::Headers key = {{"Idempotency-Key", "order-A-10041"}};
    const Answer first = Post("/v1/jobs", body, key);
    ASSERT_EQ(first.status, 202);
    WaitEnd(first.body["id"]);
    // The first job has already ended, yet the same key and body answer 202 with its id instead of
    // queuing a new one. A repeated request thus looks to the client like the first.
    const Answer again = Post("/v1/jobs", body, key);
    EXPECT_EQ(again.status, 202);
    EXPECT_EQ(again.body["id"], first.body["id"]);
    json other = body;
    // One changed member is enough: the key now stands for another body, and the service refuses
    // with 409 instead of choosing between the two.
    other["copies"] = 2;
    const Answer clash = Post("/v1/jobs", other, key);
    EXPECT_EQ(clash.status, 409);
    EXPECT_EQ(CodeOf(clash), "Q928");
    ExpectDocumented(clash, "/v1/jobs", "post");
    const Answer tooLong = Post("/v1/jobs", body, {{"Idempotency-Key", std::string(201, 'k')}});
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(CodeOf(tooLong), "Q934");
    // The byte E9 on its own is no valid UTF-8, so this key is refused as text, with another code
    // than the one that is too long.
    const Answer notText = Post("/v1/jobs", body, {{"Idempotency-Key", "caf\xe9"}});
    EXPECT_EQ(notText.status, 400);
    EXPECT_EQ(CodeOf(notText), "Q921");
    // Five posts were made and only the first may have left a job.
    EXPECT_EQ(JobCount(), 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(printer_.JobCount(), 1);
}

// A socket printer that takes its bytes slowly until FAST, so that a job larger than the
// connection's buffers stays printing for a while.
Peer SlowPrinter(std::atomic<std::int64_t>& received, const std::atomic<bool>& fast) {
    // The handler keeps references to RECEIVED and FAST and runs while the Peer lives, so a caller
    // has to declare both before the Peer, which is then destroyed first.
    return Peer(
        [&received, &fast](int client, const std::atomic<bool>& stop) {
            char buffer[65536];
            while (!stop) {
                pollfd p{client, POLLIN, 0};
                // The wait is limited to 50 ms so that STOP is noticed even while the client sends
                // nothing.
                if (::poll(&p, 1, 50) != 1)
                    continue;
                // While slow, at most 512 bytes are taken every 20 ms, about 25 KB a second. FAST
                // is read anew for each piece, so a test can release a job in the middle.
                const ssize_t n = ::recv(client, buffer, fast ? sizeof buffer : 512, 0);
                // Zero means that the service closed the connection, a negative value that it
                // broke; either way the connection brings nothing more.
                if (n <= 0)
                    break;
                received += n;
                if (!fast)
                    std::this_thread::sleep_for(20ms);
            }
        },
        4096);
}

// The shipping example's records COPIES times over.
std::string ShippingData(int copies) {
    // The example has three records, so ShippingData(1000) makes a job of 3000 labels.
    std::string data;
    for (int i = 0; i < copies; ++i)
        data += ReadFile(kExamples + "shipping.txt");
    return data;
}

TEST_F(Service, CancelsQueuedAndPrintingJobsAndRefusesEndedOnes) {
    std::atomic<std::int64_t> received{0};
    std::atomic<bool> fast{false};
    Peer slow = SlowPrinter(received, fast);
    // The slow printer's port is known only once the Peer exists, so it is created before the
    // service starts.
    Start({"--printer", "slow=socket://127.0.0.1:" + std::to_string(slow.Port()) + "?snmp=false"});
    const std::string data = ShippingData(1000);
    const json body = {{"layout", "shipping"}, {"printer", "slow"}, {"data", data}};
    const std::int64_t printing = Post("/v1/jobs", body).body["id"];
    const std::int64_t queued = Post("/v1/jobs", body).body["id"];
    // The first job is being sent; the second waits for it.
    for (int i = 0; i < 500 && received < 20000; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(received, 20000);
    // A job that has not begun is cancelled within the request, so the answer already shows its
    // final state.
    const Answer cancelQueued = Post("/v1/jobs/" + std::to_string(queued) + "/cancel", json{});
    ASSERT_EQ(cancelQueued.status, 200) << cancelQueued.raw;
    EXPECT_EQ(cancelQueued.body["state"], "cancelled");
    ExpectDocumented(cancelQueued, "/v1/jobs/{id}/cancel", "post");
    // A job being sent cannot end within the request. The answer shows it still printing with the
    // wish noted, and WaitEnd below sees the sender act on it.
    const Answer cancelPrinting = Post("/v1/jobs/" + std::to_string(printing) + "/cancel", json{});
    ASSERT_EQ(cancelPrinting.status, 200);
    EXPECT_EQ(cancelPrinting.body["state"], "printing");
    EXPECT_EQ(cancelPrinting.body["cancel_requested"], true);
    // The job finds out while the slow printer still takes it.
    const json ended = WaitEnd(printing);
    EXPECT_EQ(ended["state"], "cancelled");
    EXPECT_EQ(ended["error"]["code"], "Q938");
    // Fewer labels done than the job has: it was broken off on the way and did not simply run to
    // its end first.
    EXPECT_LT(ended["labels_done"].get<int>(), ended["labels"].get<int>());

    // The remaining requests change nothing: a job that has ended cannot be cancelled again, an
    // unknown id is told apart from that with 404, and resolve is refused for a job that is not
    // held.
    const Answer again = Post("/v1/jobs/" + std::to_string(queued) + "/cancel", json{});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(CodeOf(again), "Q929");
    const Answer unknown = Post("/v1/jobs/999/cancel", json{});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(CodeOf(unknown), "Q927");
    const Answer notHeld =
        Post("/v1/jobs/" + std::to_string(queued) + "/resolve", {{"printed", true}});
    EXPECT_EQ(notHeld.status, 409);
    EXPECT_EQ(CodeOf(notHeld), "Q930");
}

TEST_F(Service, ReprintsAJobWholeOrSomeOfItsRecords) {
    Start();
    const std::string shipping = ReadFile(kExamples + "shipping.txt");
    const Answer first =
        Post("/v1/jobs", {{"layout", "shipping"}, {"printer", "dock-1"}, {"data", shipping}});
    WaitEnd(first.body["id"]);
    const std::string path = "/v1/jobs/" + std::to_string(first.body["id"].get<int>());
    // An empty object asks for the whole job again. The reprint is a new job with its own id, tied
    // to the first one by reprint_of.
    const Answer whole = Post(path + "/reprint", json::object());
    ASSERT_EQ(whole.status, 202) << whole.raw;
    ExpectDocumented(whole, "/v1/jobs/{id}/reprint", "post");
    const json again = WaitEnd(whole.body["id"]);
    EXPECT_EQ(again["state"], "done");
    EXPECT_EQ(again["reprint_of"], first.body["id"]);
    const Answer some = PostText(path + "/reprint", R"({"records_range": "2"})");
    ASSERT_EQ(some.status, 202);
    // The range "2" names a single record, which gives one label.
    EXPECT_EQ(WaitEnd(some.body["id"])["labels"], 1);
    // The jobs ran one after the other, so the printer's numbers follow the posts: 1 is the
    // original, 2 the whole reprint, 3 the one record.
    EXPECT_EQ(printer_.Job(2), printer_.Job(1));
    EXPECT_EQ(printer_.Job(3), Reference("shipping", shipping, {"--records", "2"}));
    EXPECT_EQ(Post(path + "/reprint", {{"records_range", "x"}}).status, 400);
    // A reprint does not take the members of a new job: "copies" is refused, although POST
    // /v1/jobs accepts it.
    EXPECT_EQ(Post(path + "/reprint", {{"copies", 2}}).status, 400);
    EXPECT_EQ(Post("/v1/jobs/77/reprint", json::object()).status, 404);
}

TEST_F(Service, DrawsEachLabelOfAJobAsPng) {
    Start();
    const Answer posted = Post("/v1/jobs", {{"layout", "shipping"},
                                            {"printer", "dock-1"},
                                            {"data", ReadFile(kExamples + "shipping.txt")}});
    const std::string path = "/v1/jobs/" + std::to_string(posted.body["id"].get<int>());
    WaitEnd(posted.body["id"]);
    // The client is used directly because Answer does not keep the Content-Type, which is checked
    // here.
    auto c = service_->Client();
    std::string first;
    for (int n = 1; n <= 3; ++n) {
        const auto r = c.Get(path + "/labels/" + std::to_string(n) + ".png", Auth());
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
        // The eight bytes with which every PNG file begins.
        EXPECT_EQ(r->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
        if (n == 1)
            first = r->body;
        else
            EXPECT_NE(r->body, first);  // each label its own record
    }
    // Labels count from 1 and the job has three, so 0 and 4 are the nearest numbers outside on
    // either side. An unknown job has a different code from an unknown label.
    for (const char* beyond : {"/labels/4.png", "/labels/0.png"}) {
        const Answer a = Get(path + beyond);
        EXPECT_EQ(a.status, 404) << beyond;
        EXPECT_EQ(CodeOf(a), "Q933");
    }
    EXPECT_EQ(CodeOf(Get("/v1/jobs/9/labels/1.png")), "Q927");
}

TEST_F(Service, TellsItsPrintersHealthAndMetrics) {
    std::atomic<std::int64_t> received{0};
    const std::atomic<bool> fast{false};
    Peer slow = SlowPrinter(received, fast);
    Start({"--printer", "slow=socket://127.0.0.1:" + std::to_string(slow.Port()) + "?snmp=false"});
    const Answer printers = Get("/v1/printers");
    ASSERT_EQ(printers.status, 200);
    ExpectDocumented(printers, "/v1/printers", "get");
    // "dock-1" and "office" come from Args and "slow" from this test. The answer lists them in the
    // order of the command line, which the indexes below rely on.
    ASSERT_EQ(printers.body["printers"].size(), 3u);
    EXPECT_EQ(printers.body["printers"][0]["name"], "dock-1");
    EXPECT_EQ(printers.body["printers"][1]["destination"], "ipp://127.0.0.1:1/ipp/print");
    // Printers that cannot tell (no SNMP asked, nobody on the port) have no status.
    for (const json& p : printers.body["printers"])
        EXPECT_TRUE(p["status"].is_null()) << p.dump();

    const Answer health = Get("/v1/health");
    ASSERT_EQ(health.status, 200);
    ExpectDocumented(health, "/v1/health", "get");
    EXPECT_EQ(health.body["database"], "sqlite");
    EXPECT_EQ(health.body["status"], "ok");

    const Answer posted = Post("/v1/jobs", {{"layout", "shipping"},
                                            {"printer", "dock-1"},
                                            {"data", ReadFile(kExamples + "shipping.txt")}});
    // With this job ended before the slow ones are posted, the numbers for done jobs, labels and
    // job times below are fixed.
    WaitEnd(posted.body["id"]);
    // The slow printer takes its first job for a while; the second waits behind it.
    const json big = {{"layout", "shipping"}, {"printer", "slow"}, {"data", ShippingData(1000)}};
    const std::int64_t printing = Post("/v1/jobs", big).body["id"];
    const std::int64_t queued = Post("/v1/jobs", big).body["id"];
    // Once a first byte has arrived, the job is surely being sent and is counted as printing.
    for (int i = 0; i < 500 && received == 0; ++i)
        std::this_thread::sleep_for(10ms);
    auto c = service_->Client();
    const auto metrics = c.Get("/metrics", Auth());
    ASSERT_TRUE(metrics);
    ASSERT_EQ(metrics->status, 200);
    const std::string& text = metrics->body;
    // One job is done with three labels, one is printing and one waits. The queue depth of "slow"
    // is 1, so the job being printed is not part of it, and the time histogram holds only the
    // ended job. The line break in each text keeps a value of 1 from matching 10 or 12.
    for (const char* line :
         {"quern_jobs{state=\"done\"} 1\n", "quern_jobs{state=\"printing\"} 1\n",
          "quern_jobs{state=\"queued\"} 1\n", "quern_labels_printed_total 3\n",
          "quern_queue_depth{printer=\"dock-1\"} 0\n", "quern_queue_depth{printer=\"slow\"} 1\n",
          "quern_job_seconds_count 1\n", "quern_job_seconds_bucket{le=\"+Inf\"} 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
    EXPECT_EQ(c.Get("/metrics")->status, 401);
    // The waiting job is cancelled first; otherwise it could start as soon as the printing one is
    // broken off. Both have to be gone before TearDown, since this printer stays slow and the stop
    // would wait for it.
    for (const std::int64_t id : {queued, printing})
        Post("/v1/jobs/" + std::to_string(id) + "/cancel", json::object());
    EXPECT_EQ(WaitEnd(printing)["state"], "cancelled");
}

TEST_F(Service, RefusesHostileRequestsAndQueuesNothing) {
    // A small limit on the body, so that the case with 70000 characters goes over it.
    Start({"--max-body", "65536"});
    const std::string data = ReadFile(kExamples + "shipping.txt");
    const json good = {{"layout", "shipping"}, {"printer", "dock-1"}, {"data", data}};
    // Makes a body that differs from the good one in a single member, so a refusal can only be due
    // to that member. Null removes the member: with("data", nullptr) has no data at all.
    const auto with = [&](const char* key, json value) {
        json b = good;
        if (value.is_null())
            b.erase(key);
        else
            b[key] = std::move(value);
        return b.dump();
    };
    // Q920 is for bodies that are no JSON object, Q921 for members that are missing, unknown or
    // have a bad value, Q922 and Q923 for names that do not exist, Q924 for layout names that are
    // no plain name, Q925 for size. The case with "records" keeps the good body's "data" and so
    // gives both. The character U+1F600 is valid JSON but has no place in Big5, the default code
    // page.
    const struct {
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"{\"layout\": ", 400, "Q920"},
        {"[1, 2]", 400, "Q920"},
        {"", 400, "Q920"},
        {with("layout", nullptr), 400, "Q921"},
        {with("layout", 5), 400, "Q921"},
        {with("copies", "2"), 400, "Q921"},
        {with("copies", 0), 400, "Q921"},
        {with("copies", 100001), 400, "Q921"},
        {with("records_range", "9-1"), 400, "Q921"},
        {with("now", "2027-02-30T10:00:00"), 400, "Q921"},
        {with("data_format", "csv"), 400, "Q921"},
        {with("codepage", "NO-SUCH-PAGE"), 400, "Q921"},
        {with("data", "P000000101\U0001F600\r\n"), 400, "Q921"},
        {with("check", "yes"), 400, "Q921"},
        {with("colour", "red"), 400, "Q921"},
        {with("records", json::array({json::object()})), 400, "Q921"},
        {with("data", nullptr), 400, "Q921"},
        {with("layout", "nosuch"), 422, "Q922"},
        {with("printer", "nosuch"), 422, "Q923"},
        {with("layout", "../outside/other"), 422, "Q924"},
        {with("layout", "/etc/passwd"), 422, "Q924"},
        {with("layout", ".shipping"), 422, "Q924"},
        {with("layout", std::string("ship\0ping", 9)), 422, "Q924"},
        {with("layout", "a\\b"), 422, "Q924"},
        {with("data", std::string(70000, 'x')), 413, "Q925"},
    };
    // Each body is posted three times, with different language headers, and the job count at the
    // end of the test covers them all.
    for (const auto& c : cases) {
        const Answer a = PostText("/v1/jobs", c.body);
        EXPECT_EQ(a.status, c.status) << c.body.substr(0, 80) << " " << a.raw;
        EXPECT_EQ(CodeOf(a), c.code) << c.body.substr(0, 80);
        // For a status the document does not list, ExpectDocumented would throw and end the test.
        // With this condition an unexpected status is reported above and the remaining cases still
        // run.
        if (a.status == 400 || a.status == 422 || a.status == 413)
            ExpectDocumented(a, "/v1/jobs", "post");
        // The message and the reason inside it are in the language the request asks for.
        const Answer english = PostText("/v1/jobs", c.body, {{"Accept-Language", "en-GB"}});
        const std::string englishText = english.body["error"].value("message", "");
        EXPECT_FALSE(HasCjk(englishText)) << englishText;
        const Answer chinese = PostText("/v1/jobs", c.body, {{"Accept-Language", "zh-TW"}});
        const std::string chineseText = chinese.body["error"].value("message", "");
        EXPECT_TRUE(HasCjk(chineseText)) << chineseText;
        // Looks for two lower-case words of at least two letters with a space between, such as
        // "not found": a piece of English left in the Chinese text. A lone member name like
        // records_range does not match.
        EXPECT_FALSE(std::regex_search(chineseText, std::regex(R"(\b[a-z]{2,} [a-z]{2,}\b)")))
            << chineseText;
        EXPECT_EQ(CodeOf(english), c.code);
        EXPECT_EQ(CodeOf(chinese), c.code);
    }

    // No token, a wrong one, a cookie without the form's header.
    auto client = service_->Client();
    // The scheme counts as well as the token: the right token sent as Basic is refused. A cookie
    // with the right token gives 403 and not 401, because a browser attaches cookies by itself and
    // the extra header has to show that the request comes from the service's own pages. With that
    // header a wrong cookie is again 401.
    const struct {
        httplib::Headers headers;
        int status;
        const char* code;
    } auth[] = {
        {{}, 401, "Q926"},
        {{{"Authorization", "Bearer wrong"}}, 401, "Q926"},
        {{{"Authorization", std::string("Basic ") + kToken}}, 401, "Q926"},
        {{{"Cookie", std::string("quern_token=") + kToken}}, 403, "Q932"},
        {{{"Cookie", "quern_token=wrong"}, {"X-Quern-Form", "1"}}, 401, "Q926"},
    };
    for (const auto& c : auth) {
        const Answer a =
            AnswerOf(client.Post("/v1/jobs", c.headers, good.dump(), "application/json"));
        EXPECT_EQ(a.status, c.status) << testing::PrintToString(c.headers);
        EXPECT_EQ(CodeOf(a), c.code);
        ExpectDocumented(a, "/v1/jobs", "post");
    }
    EXPECT_EQ(AnswerOf(client.Get("/v1/jobs")).status, 401);
    EXPECT_EQ(AnswerOf(client.Get("/v1/health")).status, 401);
    // Behind a reverse proxy that keeps the client's Host, the token is what guards.
    EXPECT_EQ(
        AnswerOf(client.Get("/v1/health", {{"Host", "labels.example.org"},
                                           {"Authorization", std::string("Bearer ") + kToken}}))
            .status,
        200);

    // A client that goes away in the middle of its upload.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(service_->Port()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string body = good.dump();
    // Content-Length gives the full size while only half the body follows, so the service is left
    // waiting for the rest.
    const std::string head = "POST /v1/jobs HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                             std::string(kToken) + "\r\nContent-Type: application/json\r\n" +
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    const std::string half = head + body.substr(0, body.size() / 2);
    // MSG_NOSIGNAL turns a connection the service has closed into an error of send; otherwise
    // SIGPIPE would end the whole test program.
    ASSERT_EQ(::send(fd, half.data(), half.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(half.size()));
    // Gives the service time to take in the head and the half body, so that the close reaches it
    // in the middle of reading. The second pause lets it deal with the loss before the jobs are
    // counted.
    std::this_thread::sleep_for(100ms);
    ::close(fd);
    std::this_thread::sleep_for(300ms);

    // Covers all requests so far: the table, the refused tokens and the broken upload.
    EXPECT_EQ(JobCount(), 0);
    EXPECT_EQ(printer_.JobCount(), 0);
    // The service still takes a sound job.
    EXPECT_EQ(PostText("/v1/jobs", good.dump()).status, 202);
}

TEST_F(Service, WithoutATokenAnswersOnlyToLoopbackNames) {
    // An empty QUERN_TOKEN runs the service without a token; what it then goes by is the Host
    // header, so the requests below carry no authorization.
    Start({}, "");
    auto c = service_->Client();
    EXPECT_EQ(AnswerOf(c.Get("/v1/health")).status, 200);
    EXPECT_EQ(c.Get("/")->status, 200);
    // A page of another site that reaches the service under a name of its own (DNS
    // rebinding) is refused.
    const Answer misdirected = AnswerOf(c.Get("/v1/health", {{"Host", "evil.example:8631"}}));
    // The connection itself comes over loopback, so only the name in Host can be the cause. With a
    // token set, the previous test gets 200 under a foreign name.
    EXPECT_EQ(misdirected.status, 421);
    EXPECT_EQ(CodeOf(misdirected), "Q816");
    ExpectDocumented(misdirected, "/v1/health", "get");
    EXPECT_EQ(c.Get("/", {{"Host", "evil.example"}})->status, 421);
}

TEST_F(Service, PagesTakeTheTokenOnceIntoACookie) {
    Start();
    auto c = service_->Client();
    const auto front = c.Get("/");
    ASSERT_TRUE(front);
    // The redirect is checked itself and not followed, so the test sees where the page sends a
    // visitor without a cookie.
    EXPECT_EQ(front->status, 303);
    EXPECT_TRUE(front->get_header_value("Location").starts_with("/login"));
    EXPECT_EQ(c.Post("/login", "token=wrong", "application/x-www-form-urlencoded")->status, 401);
    // The token has only letters, digits and a hyphen, so it can go into the form without
    // percent-encoding.
    const auto login =
        c.Post("/login", std::string("token=") + kToken, "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 303);
    const std::string cookie = login->get_header_value("Set-Cookie");
    // HttpOnly keeps the cookie from scripts in the page, and SameSite=Strict keeps the browser
    // from sending it with requests that start on another site.
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    // The client keeps no cookies from one request to the next, so the test writes the header
    // itself.
    const httplib::Headers withCookie = {{"Cookie", std::string("quern_token=") + kToken}};
    EXPECT_EQ(c.Get("/", withCookie)->status, 200);
    EXPECT_EQ(c.Get("/printers", withCookie)->status, 200);
    // The pages' buttons post with the cookie and the form's header.
    httplib::Headers form = withCookie;
    form.emplace("X-Quern-Form", "1");
    const auto posted = c.Post("/v1/jobs", form,
                               json{{"layout", "shipping"},
                                    {"printer", "dock-1"},
                                    {"data", ReadFile(kExamples + "shipping.txt")}}
                                   .dump(),
                               "application/json");
    ASSERT_TRUE(posted);
    // The same post without the form's header gives 403 in RefusesHostileRequestsAndQueuesNothing.
    EXPECT_EQ(posted->status, 202);
}

TEST_F(Service, StopsOnSigtermAfterTheJobPrintingEnds) {
    std::atomic<std::int64_t> received{0};
    std::atomic<bool> fast{false};
    Peer slow = SlowPrinter(received, fast);
    Start({"--printer", "slow=socket://127.0.0.1:" + std::to_string(slow.Port()) + "?snmp=false"});
    const std::string data = ShippingData(1000);
    const std::int64_t id =
        Post("/v1/jobs", {{"layout", "shipping"}, {"printer", "slow"}, {"data", data}}).body["id"];
    for (int i = 0; i < 500 && received == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(received, 0);
    // Stop returns only when the process has ended, and that has to wait for the job. It runs in a
    // thread of its own so that this one can watch the messages and release the printer. Between
    // here and the join there is no ASSERT, which would leave the function with the thread still
    // running.
    std::thread stop([&] { EXPECT_EQ(service_->Stop(SIGTERM), 0) << service_->Err(); });
    // Q919 shows that the service has taken the signal while the job was still printing. Setting
    // FAST any earlier could let the job end before the stop began, and the test would prove
    // nothing.
    for (int i = 0; i < 500 && service_->Err().find("Q919") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    fast = true;
    stop.join();
    EXPECT_NE(service_->Err().find("Q919"), std::string::npos) << service_->Err();
    // Restarted: the job ended done before the stop.
    Start();
    EXPECT_EQ(Get("/v1/jobs/" + std::to_string(id)).body["state"], "done");
    // The printer got as many bytes as the whole job has, so it was neither cut short by the stop
    // nor sent again after the restart.
    EXPECT_EQ(received, static_cast<std::int64_t>(Reference("shipping", data).size()));

    // One service a state folder.
    ServiceProcess second(dir_.Path(), Args());
    EXPECT_EQ(second.Port(), 0);
    EXPECT_EQ(second.Stop(SIGTERM), 1);
    EXPECT_NE(second.Err().find("Q918"), std::string::npos) << second.Err();
}

TEST_F(Service, ASecondSignalBreaksThePrintingJobOffAsFailed) {
    std::atomic<std::int64_t> received{0};
    // Never set to true, so the job cannot finish in the time of this test and only the second
    // signal can end it.
    const std::atomic<bool> fast{false};
    Peer slow = SlowPrinter(received, fast);
    const std::vector<std::string> slowPrinter = {
        "--printer", "slow=socket://127.0.0.1:" + std::to_string(slow.Port()) + "?snmp=false"};
    Start(slowPrinter);
    const std::int64_t id =
        Post("/v1/jobs",
             {{"layout", "shipping"}, {"printer", "slow"}, {"data", ShippingData(1000)}})
            .body["id"];
    for (int i = 0; i < 500 && received == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(received, 0);
    service_->Signal(SIGTERM);
    // Signals of one kind do not queue up: a second SIGTERM sent before the first was taken could
    // merge with it. Waiting for Q919 makes sure the service sees two.
    for (int i = 0; i < 500 && service_->Err().find("Q919") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    // A second signal: the job still printing is broken off and says so.
    EXPECT_EQ(service_->Stop(SIGTERM), 0) << service_->Err();
    // The printer is offered again, and still the job is found failed: the service wrote down how
    // it ended before it exited, and did not take it up again.
    Start(slowPrinter);
    const json job = Get("/v1/jobs/" + std::to_string(id)).body;
    EXPECT_EQ(job["state"], "failed");
    EXPECT_EQ(job["error"]["code"], "Q936");
}

TEST_F(Service, KilledMidRunAndRestartedLosesAndDuplicatesNothing) {
    // Two printers: the virtual printer, quick, and a slow one that keeps what each connection
    // brought, so that the service dies while it sends a job there.
    std::mutex mutex;
    // One entry for each connection, added when it closes. The connection cut by the kill leaves
    // an incomplete entry, which equals no job's bytes and is passed over when the jobs are
    // counted.
    std::vector<std::string> slowJobs;
    std::atomic<bool> fast{false};
    std::atomic<std::int64_t> slowBytes{0};
    Peer slow(
        [&](int client, const std::atomic<bool>& stop) {
            std::string got;
            char buffer[65536];
            while (!stop) {
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 50) != 1)
                    continue;
                const ssize_t n = ::recv(client, buffer, fast ? sizeof buffer : 512, 0);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
                slowBytes += n;
                if (!fast)
                    std::this_thread::sleep_for(20ms);
            }
            // The handler runs beside the test, which reads the same list in the lambda
            // "received".
            const std::lock_guard lock(mutex);
            slowJobs.push_back(std::move(got));
        },
        4096);
    const std::vector<std::string> slowPrinter = {
        "--printer", "slow=socket://127.0.0.1:" + std::to_string(slow.Port()) + "?snmp=false"};
    Start(slowPrinter);

    // Each job its own records, so that what a printer got tells which job it is.
    struct Posted {
        std::int64_t id;
        std::string printer;
        std::string bytes;
    };
    // Kept in the order of posting, which is also the order each printer is expected to follow.
    std::vector<Posted> posted;
    const auto post = [&](const std::string& printer, int copies, int number) {
        std::string data = ShippingData(copies);
        // Always ten characters, for instance J100000019 for number 19, as long as the number it
        // overwrites at the start of the first record. The layout reads fixed columns, so another
        // length would shift the rest of the line. The mark also serves as the job's idempotency
        // key.
        const std::string mark = "J" + std::to_string(100000000 + number);
        data.replace(0, mark.size(), mark);
        const Answer a =
            Post("/v1/jobs", {{"layout", "shipping"}, {"printer", printer}, {"data", data}},
                 {{"Idempotency-Key", mark}});
        ASSERT_EQ(a.status, 202);
        // Works out the expected bytes at once, from the same data that was posted, so they do not
        // depend on anything the service keeps.
        posted.push_back({a.body["id"], printer, Reference("shipping", data)});
    };
    // 200 jobs: 190 small ones on the quick printer, 10 large ones on the slow one.
    for (int j = 0; j < 190; ++j) {
        post("dock-1", 1 + j % 5, j);
        if (j % 19 == 0)
            post("slow", 300, 1000 + j);
    }
    // Killed once a few jobs are done and the slow printer's first one is on its way.
    for (int i = 0; i < 3000; ++i) {
        // Both have to hold: ended jobs show whether finished work is printed twice, and bytes at
        // the slow printer show that the kill hits a job in the middle.
        if (slowBytes > 0 && Get("/v1/jobs?state=done").body["jobs"].size() >= 3)
            break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(slowBytes, 0);
    // SIGKILL cannot be handled, so the service has no chance to write or close anything; what the
    // restart knows is what was stored before.
    ASSERT_EQ(service_->Stop(SIGKILL), 128 + SIGKILL);
    // Set only after the kill, so that the slow job cannot slip through whole beforehand, while
    // the ten large jobs still end in good time.
    fast = true;
    Start(slowPrinter);
    // A job posted again with its key after the restart is still the same job.
    EXPECT_EQ(Post("/v1/jobs", {{"layout", "shipping"}, {"printer", "dock-1"}, {"data", "x"}},
                   {{"Idempotency-Key", "J100000000"}})
                  .status,
              409);

    // What each printer got whole, as the jobs' ids, in the order it got them.
    const auto received = [&](const std::string& printer) {
        std::vector<std::string> jobs;
        if (printer == "slow") {
            const std::lock_guard lock(mutex);
            jobs = slowJobs;
        } else {
            for (int n = 1; n <= printer_.JobCount(); ++n)
                jobs.push_back(printer_.Job(n));
        }
        std::vector<std::int64_t> ids;
        for (const std::string& bytes : jobs) {
            // Finds jobs by their exact bytes. An incomplete one matches nothing and is left out,
            // and one that came twice gives its id twice, so both show in the final comparison.
            for (const Posted& p : posted) {
                if (p.printer == printer && p.bytes == bytes)
                    ids.push_back(p.id);
            }
        }
        return ids;
    };
    int held = 0;
    // Goes through the jobs in the order of posting, so a held job is decided before the test
    // waits for those behind it at the same printer.
    for (const Posted& p : posted) {
        json job = WaitEnd(p.id);
        if (job["state"] == "held") {
            ++held;
            // The person looks at what the printer has, and decides.
            const std::vector<std::int64_t> got = received(p.printer);
            // The answer follows from what the printer really got. If it has the whole job, the
            // job counts as printed; if not, it is printed now, and WaitEnd below waits for that.
            const bool printed = std::find(got.begin(), got.end(), p.id) != got.end();
            const Answer resolved =
                Post("/v1/jobs/" + std::to_string(p.id) + "/resolve", {{"printed", printed}});
            ASSERT_EQ(resolved.status, 200) << resolved.raw;
            ExpectDocumented(resolved, "/v1/jobs/{id}/resolve", "post");
            job = WaitEnd(p.id);
        }
        EXPECT_EQ(job["state"], "done") << job.dump();
    }
    // The slow printer's job was on its way when the service died: held, not sent again.
    EXPECT_GE(held, 1);
    // One job at a time goes to a printer and there are two printers, so the kill can have caught
    // at most two.
    EXPECT_LE(held, 2);
    // The slow printer's list grows only when a connection closes, which can be a little after the
    // job is called done.
    std::this_thread::sleep_for(300ms);
    // Every job reached its printer whole exactly once, in the order it was posted.
    for (const std::string printer : {"dock-1", "slow"}) {
        std::vector<std::int64_t> ids;
        for (const Posted& p : posted) {
            if (p.printer == printer)
                ids.push_back(p.id);
        }
        // Equal lists prove three things at once: no id is missing, none appears twice, and the
        // order is that of posting.
        EXPECT_EQ(received(printer), ids) << printer;
    }
}

TEST_F(Service, InstancesOnPostgresqlShareOneQueueAndSayWhenTheDatabaseIsGone) {
    PostgresServer database;
    // Start, Stop and Restart of the database give back an error text, and "" means that it
    // worked.
    ASSERT_EQ(database.Start(), "");
    const std::string url = database.NewDatabase();
    Start({"--database", url, "--instance", "first"});
    // Uses the same arguments but for the instance name, so both drive the same printer from one
    // database.
    ServiceProcess second(dir_.Path(), Args({"--database", url, "--instance", "second"}),
                          {std::string("QUERN_TOKEN=") + kToken});
    ASSERT_GT(second.Port(), 0) << second.Err();
    const Answer health = Get("/v1/health");
    EXPECT_EQ(health.body["database"], "postgresql");
    EXPECT_EQ(health.body["instance"], "first");

    // Jobs posted to either instance print once each, in the order they were accepted.
    std::vector<std::pair<std::int64_t, std::string>> jobs;
    auto other = second.Client();
    // Even numbers go to the first instance and odd ones to the second, without waiting in
    // between, so that both have reason to reach for the printer at the same time.
    for (int j = 0; j < 8; ++j) {
        std::string data = ShippingData(2);
        const std::string mark = "K" + std::to_string(100000000 + j);
        data.replace(0, mark.size(), mark);
        const json body = {{"layout", "shipping"}, {"printer", "dock-1"}, {"data", data}};
        const Answer a =
            j % 2 == 0 ? Post("/v1/jobs", body)
                       : AnswerOf(other.Post("/v1/jobs", Auth(), body.dump(), "application/json"));
        ASSERT_EQ(a.status, 202) << a.raw;
        jobs.emplace_back(a.body["id"], Reference("shipping", data));
    }
    // The first instance is asked about all eight jobs, including the four the second one
    // accepted.
    for (const auto& [id, bytes] : jobs)
        EXPECT_EQ(WaitEnd(id)["state"], "done");
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(printer_.JobCount(), static_cast<int>(jobs.size()));
    // The printer counts from 1 and the list from 0. The mark makes each job's bytes different, so
    // a swap of two jobs would show.
    for (std::size_t n = 0; n < jobs.size(); ++n)
        EXPECT_EQ(printer_.Job(static_cast<int>(n) + 1), jobs[n].second) << n;

    // The database goes away: the service says so and keeps nothing half; it comes back.
    ASSERT_EQ(database.Stop(), "");
    // The service itself stays up and answers: 503 with a code of its own, and not a lost
    // connection.
    const Answer down = Get("/v1/health");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(CodeOf(down), "Q931");
    ExpectDocumented(down, "/v1/health", "get");
    const Answer refused = Post(
        "/v1/jobs", {{"layout", "shipping"}, {"printer", "dock-1"}, {"data", ShippingData(1)}});
    EXPECT_EQ(refused.status, 503);
    ASSERT_EQ(database.Restart(), "");
    EXPECT_EQ(Get("/v1/health").status, 200);
    // Still the eight jobs from before: the post refused during the outage left no trace.
    EXPECT_EQ(Get("/v1/jobs").body["jobs"].size(), jobs.size());
    // TearDown knows only the first service, so the second is stopped here and its exit status
    // checked.
    EXPECT_EQ(second.Stop(SIGTERM), 0) << second.Err();
}

// A printer of another site: the instance here takes and queues its jobs but never prints
// them; the instance at the printer's site, on the same queue, does.
TEST_F(Service, APrinterOfAnotherSiteIsQueuedHereAndPrintedThere) {
    PostgresServer database;
    ASSERT_EQ(database.Start(), "");
    const std::string url = database.NewDatabase();
    // The second --printer replaces the socket destination that Args gave "dock-1", so this
    // instance knows the printer but has no address for it.
    Start({"--database", url, "--instance", "central", "--printer", "dock-1=site:warehouse"});
    const Answer printers = Get("/v1/printers");
    ASSERT_EQ(printers.status, 200);
    ExpectDocumented(printers, "/v1/printers", "get");
    for (const json& p : printers.body["printers"]) {
        // True for "office" alone, which this instance still drives itself.
        EXPECT_EQ(p["driven_here"], p["name"] != "dock-1") << p;
        if (p["name"] == "dock-1") {
            EXPECT_EQ(p["destination"], "site:warehouse");
            EXPECT_TRUE(p["status"].is_null());
        }
    }

    const std::string data = ShippingData(2);
    const Answer posted =
        Post("/v1/jobs", {{"layout", "shipping"}, {"printer", "dock-1"}, {"data", data}});
    ASSERT_EQ(posted.status, 202) << posted.raw;
    // Half a second in which this instance could wrongly begin the job. It has to be queued still,
    // and the printer has to have received nothing.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(
        Get("/v1/jobs/" + std::to_string(posted.body["id"].get<std::int64_t>())).body["state"],
        "queued");
    EXPECT_EQ(printer_.JobCount(), 0);

    // Args gives this one the socket address of "dock-1", and its instance name is the site named
    // in the other's destination. The job it prints was accepted before it started.
    ServiceProcess site(dir_.Path(), Args({"--database", url, "--instance", "warehouse"}),
                        {std::string("QUERN_TOKEN=") + kToken});
    ASSERT_GT(site.Port(), 0) << site.Err();
    // Asks the central instance, which learns of the end through the shared database.
    EXPECT_EQ(WaitEnd(posted.body["id"])["state"], "done");
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(printer_.JobCount(), 1);
    EXPECT_EQ(printer_.Job(1), Reference("shipping", data));
    EXPECT_EQ(site.Stop(SIGTERM), 0) << site.Err();
}

}  // namespace
}  // namespace quern::test
