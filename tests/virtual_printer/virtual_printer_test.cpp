// The virtual printer against real loopback connections: jobs stored as they arrived and
// drawn, limits that cut hostile jobs off while the server goes on, the web view's escaping,
// and numbering that survives a restart.
#include "virtual_printer/virtual_printer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "platform/images/pngwriter.h"
#include "support/bytes.h"
#include "support/cups_scheduler.h"
#include "support/messages.h"
#include "support/pdf.h"
#include "support/png_file.h"
#include "support/run.h"
#include "virtual_printer/job_store.h"
#include "virtual_printer/web_view.h"

namespace quern::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every wait of these tests ends after this long.
constexpr auto kJobWait = 20s;

// The example's three shipping labels as the engine writes them.
// The example layout and data without the logo, so that its labels stay small.
void CopyExampleWithoutLogo(const TempDir& dir) {
    for (const char* name : {"shipping.ini", "shipping.txt"})
        dir.Write(name, ReadFile(std::string(QUERN_SOURCE_DIR) + "/examples/" + name));
}

const std::string& ExampleJob() {
    static const std::string job = [] {
        TempDir dir;
        CopyExampleWithoutLogo(dir);
        const RunResult r =
            RunQuern({"./shipping.ini", "./shipping.txt", "-o", dir / "job.prn"}, dir.Path());
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(dir / "job.prn");
    }();
    return job;
}

// A client connection to the printer's port.
class Client {
  public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~Client() { Close(); }
    // False when the printer no longer takes bytes (it cut the job off).
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// A printer on loopback ports of its own, serving on a thread.
class LoopbackPrinter {
  public:
    explicit LoopbackPrinter(VirtualPrinterOptions options)
        : printer_(Loopback(std::move(options))) {
        thread_ = std::thread([this] { printer_.Run(); });
    }
    ~LoopbackPrinter() {
        printer_.Stop();
        Join();
    }
    void Stop() { printer_.Stop(); }
    // Waits until the printer has stopped.
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    static VirtualPrinterOptions Options(const std::string& folder) {
        VirtualPrinterOptions options;
        options.preview.folder = folder;
        options.idleTimeout = 10s;
        return options;
    }

    // Sends the job on a connection of its own and waits until the printer has it whole.
    StoredJob Job(std::string_view bytes) {
        const std::int64_t before = Newest();
        {
            Client client(printer_.JobPort());
            client.Send(bytes);
        }
        return WaitForJob(before + 1);
    }
    // The job when it has ended, with its labels' legends.
    std::optional<StoredJob> Ended(std::int64_t number) {
        std::optional<StoredJob> found = printer_.Store().Find(number);
        if (found && found->receiving)
            found.reset();
        return found;
    }
    StoredJob WaitForJob(std::int64_t number) {
        const auto deadline = std::chrono::steady_clock::now() + kJobWait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto found = Ended(number))
                return *found;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "job " << number << " did not end within the wait";
        return {};
    }
    std::int64_t Newest() {
        std::int64_t newest = 0;
        printer_.Store().Look([&](const std::map<std::int64_t, StoredJob>& jobs) {
            if (!jobs.empty())
                newest = jobs.rbegin()->first;
        });
        return newest;
    }
    std::string FolderOf(std::int64_t number) { return printer_.Store().FolderOf(number); }
    int JobPort() const { return printer_.JobPort(); }
    int WebPort() const { return printer_.WebPort(); }
    JobStore& Store() { return printer_.Store(); }
    VirtualPrinter& Printer() { return printer_; }
    httplib::Client Web() const {
        httplib::Client web("127.0.0.1", printer_.WebPort());
        web.set_read_timeout(20);
        return web;
    }
    std::string Get(const std::string& path) const {
        auto res = Web().Get(path);
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << path;
        return res->body;
    }

  private:
    static VirtualPrinterOptions Loopback(VirtualPrinterOptions options) {
        options.jobs = {"127.0.0.1", 0};
        options.web = {"127.0.0.1", 0};
        return options;
    }
    VirtualPrinter printer_;
    std::thread thread_;
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(VirtualPrinter, StoresTheJobAsItArrivedAndDrawsItsLabels) {
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
    // Bytes 0x00 and 0xFF after the labels belong to the job too.
    const std::string sent = ExampleJob() + std::string("\0\xFF\x1B", 3);
    const StoredJob job = printer.Job(sent);
    EXPECT_EQ(job.number, 1);
    EXPECT_EQ(job.bytes, static_cast<std::int64_t>(sent.size()));
    EXPECT_EQ(job.cutOff, "");
    EXPECT_EQ(job.sender.rfind("127.0.0.1:", 0), 0u) << job.sender;
    const std::string folder = printer.FolderOf(1);
    EXPECT_EQ(folder, dir / "job-000001");
    EXPECT_BYTES(sent, ReadFile(folder + "/job.prn"));
    ASSERT_EQ(job.labels.size(), 3u);
    EXPECT_EQ(job.labels[0].widthDots, 800);
    EXPECT_EQ(job.labels[0].heightDots, 480);
    for (const char* file : {"label-00001.png", "label-00003.png", "index.html", "job.json"})
        EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;

    // The web view hands out the same bytes, the pictures and a PDF of one page per label.
    EXPECT_BYTES(sent, printer.Get("/jobs/1/job.prn"));
    EXPECT_EQ(printer.Get("/jobs/1/label-00002.png"), ReadFile(folder + "/label-00002.png"));
    const std::string pdf = printer.Get("/jobs/1/job.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // Three pages of 100 x 60 mm, in points.
    EXPECT_EQ(Count(pdf, "/MediaBox [ 0 0 283.464567 170.07874 ]"), 3u);
    const auto list = nlohmann::json::parse(printer.Get("/api/jobs"));
    ASSERT_EQ(list["jobs"].size(), 1u);
    EXPECT_EQ(list["jobs"][0]["labelCount"], 3);
    EXPECT_EQ(list["jobs"][0]["dpi"], 203);
    const auto detail = nlohmann::json::parse(printer.Get("/api/jobs/1"));
    EXPECT_EQ(detail["labels"][2]["picture"], "/jobs/1/label-00003.png");
    for (const char* missing : {"/jobs/2", "/api/jobs/2", "/jobs/1/job.json", "/jobs/1/../x"}) {
        auto res = printer.Web().Get(missing);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << missing;
    }
}

// A job that does not set its label size is drawn as --preview-job draws it: each label as
// large as what it draws, in whole millimetres, which its legend, the job's notes and the web
// view say; a job that sets it is drawn at it.
TEST(VirtualPrinter, DrawsAJobWithoutItsLabelSizeAsThePreviewOfItsFile) {
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir / "jobs"));
    // A line 600 dots long from the second dot and a box: it ends in the 76th millimetre.
    const std::string sent = Bytes(
        "<ESC>A<ESC>H0002<ESC>V0001<ESC>FW02H0600<ESC>H0010<ESC>V0010<ESC>FW0303V0100H0200"
        "<ESC>Q1<ESC>Z");
    const StoredJob job = printer.Job(sent);
    ASSERT_EQ(job.labels.size(), 1u);
    EXPECT_EQ(job.labels[0].widthDots, 76 * 8);
    const std::string file = dir.Write("job.prn", sent);
    const RunResult preview = RunQuern({"--preview-job", file, dir / "preview"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    const std::string folder = printer.FolderOf(job.number);
    EXPECT_TRUE(test::ReadRgbPng(folder + "/label-00001.png") ==
                test::ReadRgbPng(dir / "preview/label-00001.png"));
    const auto detail = nlohmann::json::parse(printer.Get("/api/jobs/1"));
    EXPECT_NE(detail.dump().find("標籤尺寸依所畫的範圍推定"), std::string::npos) << detail.dump();
    EXPECT_NE(printer.Get("/jobs/1").find("標籤尺寸依所畫的範圍推定"), std::string::npos);

    // With its size the job is drawn at it, and nothing is said.
    const StoredJob sized = printer.Job(Bytes("<ESC>A<ESC>A102401984<ESC>Z") + sent);
    ASSERT_EQ(sized.labels.size(), 1u);
    EXPECT_EQ(sized.labels[0].widthDots, 1984);
    EXPECT_EQ(sized.labels[0].heightDots, 240);
    EXPECT_EQ(nlohmann::json::parse(printer.Get("/api/jobs/2")).dump().find("推定"),
              std::string::npos);
}

TEST(VirtualPrinter, FirstLabelShowsBeforeTheJobEnds) {
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
    const std::string& example = ExampleJob();
    // Up to the first byte of the second label's frame.
    const std::size_t firstEnd = example.find(Bytes("<ESC>Q1<ESC>Z")) + 6;
    Client client(printer.JobPort());
    ASSERT_TRUE(client.Send(example.substr(0, firstEnd + 1)));
    const auto deadline = std::chrono::steady_clock::now() + kJobWait;
    std::size_t shown = 0;
    while (shown == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        // The job is listed once the printer has taken the connection.
        const auto res = printer.Web().Get("/api/jobs/1");
        if (res && res->status == 200)
            shown = nlohmann::json::parse(res->body)["labels"].size();
    }
    ASSERT_EQ(shown, 1u);
    const auto job = nlohmann::json::parse(printer.Get("/api/jobs/1"));
    EXPECT_EQ(job["receiving"], true);
    EXPECT_EQ(printer.Get("/jobs/1/label-00001.png").substr(1, 3), "PNG");
    EXPECT_NE(printer.Get("/jobs/1").find("data-receiving=\"1\""), std::string::npos);
    ASSERT_TRUE(client.Send(example.substr(firstEnd + 1)));
    client.Close();
    EXPECT_EQ(printer.WaitForJob(1).labels.size(), 3u);
}

TEST(VirtualPrinter, ConnectionThatStaysOpenEndsItsJobAfterTheIdleTime) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.idleTimeout = 1s;  // long enough that a busy machine does not end the job early
    LoopbackPrinter printer(options);
    // Made before the connection: making it runs the engine, which may take longer than the
    // idle time on a busy machine.
    const std::string& example = ExampleJob();
    Client client(printer.JobPort());
    ASSERT_TRUE(client.Send(example));
    // The connection stays open; the job ends all the same, drawn whole.
    const StoredJob job = printer.WaitForJob(1);
    EXPECT_EQ(job.labels.size(), 3u);
    EXPECT_EQ(job.cutOff, "");
    EXPECT_EQ(job.endingCode, "Q824") << job.ending;
    EXPECT_BYTES(ExampleJob(), ReadFile(printer.FolderOf(1) + "/job.prn"));
}

TEST(VirtualPrinter, ConnectionThatNeverEndsIsCutOffAtItsTimeLimit) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.connectionTime = 400ms;
    LoopbackPrinter printer(options);
    Client client(printer.JobPort());
    // A byte every 20 ms keeps the connection from ever being idle.
    std::string sent;
    for (int i = 0; i < 500 && client.Send("x"); ++i) {
        sent += 'x';
        if (printer.Ended(1))
            break;
        std::this_thread::sleep_for(20ms);
    }
    const StoredJob job = printer.WaitForJob(1);
    EXPECT_EQ(job.cutOffCode, "Q823") << job.cutOff;
    const std::string kept = ReadFile(printer.FolderOf(1) + "/job.prn");
    EXPECT_EQ(kept, sent.substr(0, kept.size()));
    EXPECT_GT(kept.size(), 0u);
}

// With every connection taken, the next client waits its turn; a stop lets the jobs on their
// way arrive whole and takes no new connection.
TEST(VirtualPrinter, ConnectionsBeyondTheLimitWaitAndAStopFinishesJobsOnTheirWay) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.maxConnections = 1;
    LoopbackPrinter printer(options);
    const std::string& example = ExampleJob();
    auto first = std::make_unique<Client>(printer.JobPort());
    ASSERT_TRUE(first->Send(example.substr(0, 100)));
    Client second(printer.JobPort());
    ASSERT_TRUE(second.Send("second"));
    second.Close();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(printer.Newest(), 1) << "a connection beyond the limit was taken";
    printer.Stop();
    ASSERT_TRUE(first->Send(example.substr(100)));
    first.reset();
    EXPECT_EQ(printer.WaitForJob(1).labels.size(), 3u);
    EXPECT_BYTES(example, ReadFile(printer.FolderOf(1) + "/job.prn"));
    printer.Join();
    // The client that waited for a worker had been accepted and had sent its job: the stop
    // takes it whole too. Nobody is served any more.
    EXPECT_EQ(printer.Newest(), 2);
    EXPECT_BYTES("second", ReadFile(printer.FolderOf(2) + "/job.prn"));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(printer.JobPort()));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// A burst of clients, many more than are received at once, all connect at once and each
// job is taken whole and drawn, the workers sharing one resident-font face.
TEST(VirtualPrinter, ABurstOfConnectionsWaitsInTurnAndEveryJobIsTaken) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.maxConnections = 3;
    options.keepJobs = 200;
    LoopbackPrinter printer(options);
    const std::string job = Bytes("<ESC>A<ESC>H0010<ESC>V0010<ESC>XMLABEL<ESC>Q1<ESC>Z");
    constexpr int kClients = 120;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<Client>(printer.JobPort()));
    for (auto& client : clients) {
        EXPECT_TRUE(client->Send(job));
        client->Close();
    }
    for (int number = 1; number <= kClients; ++number) {
        const StoredJob stored = printer.WaitForJob(number);
        EXPECT_EQ(stored.bytes, static_cast<std::int64_t>(job.size())) << number;
        EXPECT_EQ(stored.labels.size(), 1u) << number;
    }
    EXPECT_EQ(printer.Printer().EmptyConnections(), 0);
}

// Each hostile job is kept as far as it was taken, marked when it breached a limit, and the
// next client is served as usual.
TEST(VirtualPrinter, HostileJobsAreCutOffOrReportedAndTheServerGoesOn) {
    std::mt19937 random(17);
    std::string garbage(200000, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    const std::string& example = ExampleJob();
    struct Case {
        const char* what;
        std::string job;
        std::size_t keptBytes;  // of the job's first bytes
        const char* cutOff;     // the mark's code; empty: none
        std::size_t labels;
        const char* note;  // the code of a job note or legend line; empty: any
    };
    const Case cases[] = {
        {"oversize: cut at the limit", example + std::string(40000, 'x'), 20000, "Q827", 3, ""},
        {"truncated in the middle of a label", example.substr(0, example.size() * 5 / 6),
         example.size() * 5 / 6, "", 2, "Q633"},
        {"binary garbage", garbage.substr(0, 19000), 19000, "", 0, ""},
        {"malformed: a frame without its end, unknown commands, stray bytes",
         Bytes("<ESC>A<ESC>H<ESC>V99999999999<ESC>L<ESC>@@@<ESC>Q1 stray <ESC>A<ESC>Z<ESC>"), 0, "",
         0, "Q632"},
        {"a label too large to draw", Bytes("<ESC>A<ESC>A19999999999<ESC>Q1<ESC>Z"), 0, "Q821", 0,
         "Q821"},
        {"more labels than are drawn", example + example, 0, "Q821", 5, ""},
    };
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.maxJobBytes = 20000;
    options.maxLabels = 5;
    LoopbackPrinter printer(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredJob job = printer.Job(c.job);
        const std::size_t kept = c.keptBytes > 0 ? c.keptBytes : c.job.size();
        EXPECT_BYTES(c.job.substr(0, kept), ReadFile(printer.FolderOf(job.number) + "/job.prn"));
        EXPECT_EQ(job.bytes, static_cast<std::int64_t>(kept));
        EXPECT_EQ(job.cutOffCode, c.cutOff) << job.cutOff;
        EXPECT_EQ(job.cutOff.empty(), *c.cutOff == '\0') << job.cutOff;
        EXPECT_EQ(job.labels.size(), c.labels);
        // Every note and legend line of the job's JSON (its job.json) has its code.
        const nlohmann::json saved = JobToJson(job);
        std::set<std::string> codes;
        const auto take = [&](const nlohmann::json& list) {
            for (const auto& item : list) {
                const std::string code = item.at("code").get<std::string>();
                EXPECT_TRUE(std::regex_match(code, std::regex("Q[0-9]{3}"))) << item;
                EXPECT_FALSE(item.at("text").get<std::string>().empty()) << item;
                codes.insert(code);
            }
        };
        take(saved["notes"]);
        for (const auto& label : saved["labels"])
            take(label["legend"]);
        EXPECT_EQ(saved["cutOffCode"].get<std::string>(), c.cutOff);
        if (*c.note != '\0') {
            EXPECT_EQ(codes.count(c.note), 1u) << saved.dump();
        }
        EXPECT_NE(printer.Get("/jobs/" + std::to_string(job.number)).find("</html>"),
                  std::string::npos);
        // The next client is served as usual.
        const StoredJob next = printer.Job(example);
        EXPECT_EQ(next.labels.size(), 3u);
        EXPECT_EQ(next.cutOff, "");
    }
}

// Texts of a job reach the page as text, and RFID access codes reach no page, file or
// answer but the job's own bytes.
TEST(VirtualPrinter, TextsFromTheJobAreEscapedAndRfidCodesMasked) {
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
    const std::string sent = Bytes(
        "<ESC>A<ESC>A10480<x30>800"
        "<ESC>H0700<ESC>V0400<ESC>L0303<ESC>M<script>alert(1)</script>"
        "<ESC>IP0e:z,d:3034257B,i:E2801160,i:SECRET99;"
        "<ESC>Q1<ESC>Z");
    const StoredJob job = printer.Job(sent);
    ASSERT_EQ(job.labels.size(), 1u);
    std::string legend;
    for (const auto& line : job.labels[0].legend)
        legend += line + "\n";
    ASSERT_NE(legend.find("<script>alert(1)</script>"), std::string::npos) << legend;
    EXPECT_NE(legend.find("3034257B"), std::string::npos) << legend;

    const std::string page = printer.Get("/jobs/1");
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    auto res = printer.Web().Get("/jobs/1");
    ASSERT_TRUE(res);
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("script-src 'self'"),
              std::string::npos);
    const std::string folder = printer.FolderOf(1);
    for (const std::string& shown :
         {page, printer.Get("/api/jobs"), printer.Get("/api/jobs/1"),
          printer.Get("/jobs/1/index.html"), ReadFile(folder + "/job.json")}) {
        EXPECT_EQ(shown.find("SECRET99"), std::string::npos);
        EXPECT_EQ(shown.find("E2801160"), std::string::npos);
    }
    EXPECT_BYTES(sent, printer.Get("/jobs/1/job.prn"));

    // The same rule for a write before the frame, one split by ESCs, one without its ";" and
    // one after an empty QR Code: nothing the server keeps or serves shows the code.
    const std::string writes[] = {
        "<ESC>IP0e:z,d:30,i:S3<ESC>BCR3T;<ESC>A<ESC>H0011<ESC>V0011<ESC>MHI<ESC>Q1<ESC>Z",
        "<ESC>A<ESC>H0011<ESC>V0011<ESC>IP0e:z,d:30<ESC>M,i:S3<ESC>BCR3T;<ESC>Q1<ESC>Z",
        "<ESC>A<ESC>H0011<ESC>V0011<ESC>IP0e:z,d:30,i:S3CR3T<ESC>Q1<ESC>Z",
        "<ESC>A<ESC>H0011<ESC>V0011<ESC>2D30,L,04,C,1<CR><LF><ESC>DN0000,"
        "<ESC>IP0e:z,d:30,i:S3CR3T;<ESC>Q1<ESC>Z",
    };
    for (const std::string& write : writes) {
        SCOPED_TRACE(write);
        const StoredJob stored = printer.Job(Bytes(write));
        const std::string number = std::to_string(stored.number);
        for (const std::string& shown : {printer.Get("/jobs/" + number), printer.Get("/api/jobs"),
                                         printer.Get("/api/jobs/" + number),
                                         ReadFile(printer.FolderOf(stored.number) + "/job.json")}) {
            EXPECT_EQ(shown.find("CR3T"), std::string::npos) << shown;
        }
    }
}

TEST(VirtualPrinter, NumberingContinuesAfterARestartAndOldJobsGo) {
    TempDir dir;
    {
        LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
        printer.Job("first");
        printer.Job("second");
    }
    // A job whose receiving the program never finished, and a folder that is no job.
    fs::create_directories(dir / "job-000007");
    dir.Write("job-000007/job.json", R"({"receiving": true, "bytes": 12})");
    fs::create_directories(dir / "job-12");
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.keepJobs = 3;
    LoopbackPrinter printer(options);
    const StoredJob job = printer.Job("third");
    EXPECT_EQ(job.number, 8);
    EXPECT_EQ(ReadFile(dir / "job-000008/job.prn"), "third");
    // Three kept: 2, 7, 8.
    EXPECT_FALSE(fs::exists(dir / "job-000001"));
    EXPECT_EQ(ReadFile(dir / "job-000002/job.prn"), "second");
    EXPECT_TRUE(fs::exists(dir / "job-12"));
    const auto list = nlohmann::json::parse(printer.Get("/api/jobs"))["jobs"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["number"], 8);
    EXPECT_EQ(list[1]["number"], 7);
    EXPECT_EQ(list[1]["receiving"], false);
    EXPECT_NE(list[1]["cutOff"].get<std::string>(), "");
    EXPECT_EQ(list[2]["number"], 2);
    EXPECT_EQ(nlohmann::json::parse(printer.Get("/api/jobs?limit=1"))["jobs"].size(), 1u);
}

// A label of the largest size is served as a PDF of 1-bit pictures, page by page as the client
// reads; a few PDFs are built at once and a client beyond them is asked to come back.
TEST(VirtualPrinter, PdfOfTheLargestLabelIsStreamedAndBuildsAreLimited) {
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
    // 20000 x 20000 dots with a box of 200 x 100 dots at the top left.
    const StoredJob job =
        printer.Job(Bytes("<ESC>A<ESC>A12000020000<ESC>H0001<ESC>V0001<ESC>FW0505V0100H0200"
                          "<ESC>Q1<ESC>Z"));
    ASSERT_EQ(job.labels.size(), 1u);
    auto res = printer.Web().Get("/jobs/1/job.pdf");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Transfer-Encoding"), "chunked");
    const std::string& pdf = res->body;
    EXPECT_NE(pdf.find("/ColorSpace /DeviceGray /BitsPerComponent 1"), std::string::npos);
    // A tenth of a dot a pixel: the box is the only ink.
    const RenderedPage page = RenderPdfPage(dir.Write("job.pdf", pdf), 1, 20.32);
    ASSERT_EQ(page.width, 2000);
    ASSERT_EQ(page.height, 2000);
    // The box's corner is darker than the paper, which is white away from it.
    unsigned char corner = 255;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 22; ++x)
            corner = std::min(corner, page.At(x, y));
    }
    EXPECT_LT(corner, 200);
    EXPECT_GE(page.At(1000, 1000), 250);

    // A picture that takes long to send: two clients that do not read hold both builds.
    const std::string picture = printer.FolderOf(1) + "/label-00001.png";
    std::mt19937 random(5);
    WritePng(picture, 20000, 4000, PngColour::Mono, [&](int, std::uint8_t* row) {
        for (int i = 0; i < 2500; ++i)
            row[i] = static_cast<std::uint8_t>(random());
    });
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 2; ++i) {
        stalled.push_back(std::make_unique<Client>(printer.WebPort()));
        ASSERT_TRUE(
            stalled.back()->Send("GET /jobs/1/job.pdf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    const auto deadline = std::chrono::steady_clock::now() + kJobWait;
    int status = 0;
    while (status != 503 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        const auto busy = printer.Web().Get("/jobs/1/job.pdf");
        ASSERT_TRUE(busy);
        status = busy->status;
        if (status == 503) {
            EXPECT_NE(busy->get_header_value("Retry-After"), "");
        }
    }
    EXPECT_EQ(status, 503);
    // Once those clients go, the builds are free again.
    stalled.clear();
    while (status != 200 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        const auto again = printer.Web().Get("/jobs/1/job.pdf");
        ASSERT_TRUE(again);
        status = again->status;
    }
    EXPECT_EQ(status, 200);
}

// A job's legends are kept up to a limit, and once the job ends they live in its job.json only;
// the list of jobs is made once, when the job ends.
TEST(VirtualPrinter, LegendsAreBoundedPerJobAndKeptOnDiskOnceTheJobEnds) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.maxLabels = 400;
    LoopbackPrinter printer(options);
    // Each label: a hundred unknown commands, each quoted in a legend line of its own.
    std::string sent;
    for (int label = 0; label < 300; ++label) {
        sent += Bytes("<ESC>A");
        for (int i = 0; i < 100; ++i)
            sent += Bytes("<ESC>@") + std::to_string(label * 1000 + i) + "abcdefghijklmno";
        sent += Bytes("<ESC>Q1<ESC>Z");
    }
    const StoredJob job = printer.Job(sent);
    ASSERT_EQ(job.labels.size(), 300u);
    std::string notes;
    for (const auto& note : job.notes)
        notes += note + "\n";
    EXPECT_NE(notes.find("1048576"), std::string::npos) << notes;
    std::size_t legendBytes = 0;
    for (const auto& label : job.labels) {
        for (const auto& line : label.legend)
            legendBytes += line.size();
    }
    EXPECT_LE(legendBytes, std::size_t{1} << 20);
    EXPECT_GT(legendBytes, std::size_t{1} << 19);
    EXPECT_FALSE(job.labels.front().legend.empty());
    EXPECT_TRUE(job.labels.back().legend.empty());
    // In memory: the list entry, and no label, once the store has sealed the job (a moment
    // after the job shows as ended).
    std::string summary;
    bool labelsKept = true;
    for (int i = 0; i < 200 && summary.empty(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(50ms);
        printer.Store().Look([&](const std::map<std::int64_t, StoredJob>& jobs) {
            const StoredJob& kept = jobs.at(job.number);
            summary = kept.summary;
            labelsKept = !kept.labels.empty();
        });
    }
    ASSERT_NE(summary, "");
    EXPECT_FALSE(labelsKept);
    const auto list = nlohmann::json::parse(printer.Get("/api/jobs"));
    EXPECT_EQ(list["jobs"][0], nlohmann::json::parse(summary));
    EXPECT_EQ(list["jobs"][0]["labelCount"], 300);
    // The job's page and its API answer read the legends back.
    EXPECT_NE(printer.Get("/jobs/1").find("1000abcdefghij"), std::string::npos);
    const auto detail = nlohmann::json::parse(printer.Get("/api/jobs/1"));
    EXPECT_FALSE(detail["labels"][0]["legend"].empty());
}

// The pictures of a job and the jobs of the store are bounded in bytes, not only in number.
TEST(VirtualPrinter, PicturesAndStoredJobsAreBoundedInBytes) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.maxPictureBytes = 20000;
    options.keepBytes = 1;
    LoopbackPrinter printer(options);
    // Two hundred blank labels of 2000 x 2000 dots: a few bytes each in the job.
    std::string sent;
    for (int i = 0; i < 200; ++i)
        sent += Bytes("<ESC>A<ESC>A120002000<ESC>Q1<ESC>Z");
    const StoredJob job = printer.Job(sent);
    EXPECT_NE(job.cutOff.find("20000"), std::string::npos) << job.cutOff;
    EXPECT_GT(job.labels.size(), 0u);
    EXPECT_LT(job.labels.size(), 200u);
    std::int64_t pictureBytes = 0;
    for (const auto& entry : fs::directory_iterator(printer.FolderOf(job.number))) {
        if (entry.path().extension() == ".png")
            pictureBytes += static_cast<std::int64_t>(entry.file_size());
    }
    // The pictures already on their way when the limit was seen are written too: a few more.
    EXPECT_LT(pictureBytes,
              20000 + 4 * (pictureBytes / static_cast<std::int64_t>(job.labels.size())));
    // Beyond the bytes to keep, older jobs go and the newest stays.
    printer.Job("second");
    printer.Job("third");
    const auto list = nlohmann::json::parse(printer.Get("/api/jobs"))["jobs"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["number"], 3);
    EXPECT_FALSE(fs::exists(printer.FolderOf(1)));
    EXPECT_FALSE(fs::exists(printer.FolderOf(2)));
    EXPECT_EQ(ReadFile(printer.FolderOf(3) + "/job.prn"), "third");
}

// A folder that another printer serves, or that is not the user's own, is refused before
// anything is written into it.
TEST(VirtualPrinter, FolderInUseOrNotTheUsersOwnIsRefused) {
    TempDir dir;
    LoopbackPrinter first(LoopbackPrinter::Options(dir / "served"));
    fs::create_directories(dir / "open");
    fs::create_directories(dir / "group");
    fs::create_directories(dir / "other");
    ::chmod((dir / "open").c_str(), 0777);
    ::chmod((dir / "group").c_str(), 0775);
    fs::create_directory_symlink(dir / "served", dir / "link");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "other").c_str(), 65534, 65534), 0);
    }
    struct Case {
        const char* folder;
        bool refused;
    };
    const Case cases[] = {
        {"served", true},  // another printer serves it
        {"open", true},    // o+w: anyone could plant links in it
        {"group", true},   // g+w: so could the group's members
        {"link", true},    // a symbolic link, even to a folder of the user's own
        {"other", root},   // another user's
        {"new/sub", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        VirtualPrinterOptions options = LoopbackPrinter::Options(dir / c.folder);
        options.jobs = {"127.0.0.1", 0};
        options.webView = false;
        try {
            VirtualPrinter printer(options);
            EXPECT_FALSE(c.refused);
        } catch (const QuernError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find(dir / c.folder), std::string::npos) << e.what();
        }
    }
    // The served folder's jobs are untouched, and its printer goes on.
    EXPECT_EQ(first.Job("after").number, 1);
    // The same through the program, whose message names the folder.
    const RunResult r =
        RunQuern({"--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--preview", dir / "served"},
                 "", {"LANG=en_US.UTF-8"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "served"), std::string::npos) << r.err;
}

// Job folders and files are made new, never taken over: a folder made behind the server's
// back is skipped, and a planted link is never written through.
TEST(VirtualPrinter, FoldersAndLinksMadeBehindTheServersBackAreNeverWrittenInto) {
    TempDir dir;
    TempDir elsewhere;
    const std::string victim = elsewhere.Write("authorized_keys", "keep me");
    LoopbackPrinter printer(LoopbackPrinter::Options(dir / "jobs"));
    EXPECT_EQ(printer.Job("first").number, 1);
    fs::create_directories(dir / "jobs/job-000002");
    fs::create_symlink(victim, dir / "jobs/job-000002/job.prn");
    fs::create_directory_symlink(elsewhere.Path(), dir / "jobs/job-000003");
    {
        Client client(printer.JobPort());
        client.Send("planted?");
    }
    const StoredJob job = printer.WaitForJob(4);
    EXPECT_EQ(printer.Newest(), 4);
    EXPECT_EQ(job.cutOff, "");
    EXPECT_EQ(ReadFile(dir / "jobs/job-000004/job.prn"), "planted?");
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(ReadFile(dir / "jobs/job-000001/job.prn"), "first");
}

// A connection that sends nothing (a monitor's check, a port scan) is counted, not kept: it
// pushes no job out of the store.
TEST(VirtualPrinter, ConnectionsThatSendNothingAreNoJobs) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.keepJobs = 2;
    options.idleTimeout = 300ms;
    LoopbackPrinter printer(options);
    printer.Job("one");
    printer.Job("two");
    constexpr int kEmpty = 30;
    for (int i = 0; i < kEmpty - 1; ++i)
        Client(printer.JobPort());
    // And one that stays open until the idle time ends it.
    Client silent(printer.JobPort());
    const auto deadline = std::chrono::steady_clock::now() + kJobWait;
    while (printer.Printer().EmptyConnections() < kEmpty &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(printer.Printer().EmptyConnections(), kEmpty);
    EXPECT_EQ(printer.Newest(), 2);
    const auto list = nlohmann::json::parse(printer.Get("/api/jobs"))["jobs"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["number"], 1);
    EXPECT_TRUE(fs::exists(dir / "job-000001/job.prn"));
    EXPECT_FALSE(fs::exists(dir / "job-000003"));
    EXPECT_EQ(printer.Job("three").number, 3);
}

// Neither port is shared with a second printer: the web port is refused as the job port is.
TEST(VirtualPrinter, SecondPrinterOnTheSamePortIsRefused) {
    TempDir dir;
    LoopbackPrinter first(LoopbackPrinter::Options(dir / "first"));
    const int jobPort = first.JobPort();
    const int webPort = first.Printer().WebPort();
    struct Case {
        const char* what;
        int jobs;
        int web;
        int taken;
    };
    const Case cases[] = {{"job port", jobPort, 0, jobPort}, {"web port", 0, webPort, webPort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualPrinterOptions options = LoopbackPrinter::Options(dir / c.what);
        options.jobs = {"127.0.0.1", c.jobs};
        options.web = {"127.0.0.1", c.web};
        try {
            VirtualPrinter second(options);
            ADD_FAILURE() << "a second printer took the " << c.what;
        } catch (const QuernError& e) {
            EXPECT_NE(std::string(e.what()).find(":" + std::to_string(c.taken) + ": " +
                                                 std::strerror(EADDRINUSE)),
                      std::string::npos)
                << e.what();
        }
    }
    // Every request still reaches the first printer.
    first.Job("x");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(nlohmann::json::parse(first.Get("/api/jobs"))["jobs"].size(), 1u);
}

// A raw HTTP client connected from the loopback address `from`.
int HttpClient(int port, const char* from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

// Reads what the server sends until it closes the connection or `wait` passes; nullopt when
// it is still open then.
std::optional<std::string> ReadToClose(int fd, std::chrono::milliseconds wait) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return got;
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// Slow clients that trickle a header are cut off at the header's deadline, an address holds
// a bounded number of connections, and other clients are served all the while.
TEST(VirtualPrinter, SlowWebClientsAreCutOffAndOthersServed) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.webLimits.headerTime = 1500ms;
    options.webLimits.connectionsPerAddress = 4;
    LoopbackPrinter printer(options);
    const int port = printer.Printer().WebPort();
    const std::string request =
        "GET /api/jobs HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(200, 'y') + "\r\n\r\n";
    std::vector<int> slow;
    for (int i = 0; i < 6; ++i)
        slow.push_back(HttpClient(port, "127.0.0.1"));
    const auto start = std::chrono::steady_clock::now();
    // The two beyond the address's share are closed at once, with nothing said.
    for (int i = 4; i < 6; ++i) {
        const auto got = ReadToClose(slow[i], 1000ms);
        ASSERT_TRUE(got) << "connection " << i << " beyond the share was kept";
        EXPECT_EQ(*got, "");
    }
    // The rest trickle a byte every 50 ms, and would take 12 s for the header.
    std::vector<std::optional<std::chrono::steady_clock::duration>> cut(4);
    std::thread trickle([&] {
        for (std::size_t at = 0; at < request.size(); ++at) {
            bool open = false;
            for (int i = 0; i < 4; ++i) {
                if (cut[i])
                    continue;
                pollfd p{slow[i], POLLIN, 0};
                if (::poll(&p, 1, 0) > 0 || ::send(slow[i], &request[at], 1, MSG_NOSIGNAL) != 1)
                    cut[i] = std::chrono::steady_clock::now() - start;
                else
                    open = true;
            }
            if (!open)
                break;
            std::this_thread::sleep_for(50ms);
        }
    });
    // Meanwhile a client from another address is served at once.
    std::this_thread::sleep_for(300ms);
    const int other = HttpClient(port, "127.0.0.2");
    ASSERT_EQ(::send(other, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    const ssize_t n = ::recv(other, buffer, sizeof buffer, 0);
    if (n > 0)
        answer.assign(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
    ::close(other);
    trickle.join();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(cut[i]) << "a trickling client was served its whole header";
        EXPECT_LT(*cut[i], 4s);
    }
    // The server closes them (its answer to a header cut short may come first).
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ReadToClose(slow[i], 5000ms)) << i;
    for (const int fd : slow)
        ::close(fd);
    // And the address is served again once its slow connections are gone.
    EXPECT_EQ(nlohmann::json::parse(printer.Get("/api/jobs"))["jobs"].size(), 0u);
}

// A stop gives jobs on their way a grace to arrive whole; a client that trickles on does not
// hold the printer beyond it, and its job is kept, drawn as far as it came and marked.
TEST(VirtualPrinter, StopCutsOffJobsStillArrivingAfterTheGrace) {
    TempDir dir;
    VirtualPrinterOptions options = LoopbackPrinter::Options(dir.Path());
    options.stopGrace = 500ms;
    LoopbackPrinter printer(options);
    const std::string& example = ExampleJob();
    const std::size_t firstEnd = example.find(Bytes("<ESC>Q1<ESC>Z")) + 6;
    Client client(printer.JobPort());
    ASSERT_TRUE(client.Send(example.substr(0, firstEnd)));
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        for (std::size_t at = firstEnd; at < example.size() && !stop; ++at) {
            if (!client.Send(example.substr(at, 1)))
                break;
            std::this_thread::sleep_for(20ms);
        }
    });
    std::this_thread::sleep_for(200ms);
    const auto stopped = std::chrono::steady_clock::now();
    printer.Stop();
    printer.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
    stop = true;
    trickle.join();
    const auto job = printer.Ended(1);
    ASSERT_TRUE(job);
    EXPECT_NE(job->cutOff, "");
    EXPECT_EQ(job->ending, "");
    EXPECT_GE(job->labels.size(), 1u);
    const std::string kept = ReadFile(dir / "job-000001/job.prn");
    EXPECT_EQ(kept, example.substr(0, kept.size()));
    const auto saved = nlohmann::json::parse(ReadFile(dir / "job-000001/job.json"));
    EXPECT_EQ(saved["cutOff"], job->cutOff);
    EXPECT_EQ(saved["receiving"], false);
}

// The program itself: the first SIGTERM waits for a trickling job (its grace is seconds), the
// second ends it at once, with the job kept and marked.
TEST(VirtualPrinter, SecondSignalEndsTheProgramAtOnce) {
    TempDir dir;
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl(QUERN_BINARY, QUERN_BINARY, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0",
                "--preview", (dir / "jobs").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // "quern: ... 127.0.0.1:PORT ... http://127.0.0.1:PORT/", the job port first
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1)
        line += c;
    ::close(out[0]);
    const std::size_t colon = line.find("127.0.0.1:");
    ASSERT_NE(colon, std::string::npos) << line;
    Client client(std::stoi(line.substr(colon + 10)));
    ASSERT_TRUE(client.Send(Bytes("<ESC>A<ESC>A10480<x30>800<ESC>H0100")));
    const auto waitFor = [&](std::chrono::milliseconds wait) -> std::optional<int> {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return status;
            client.Send("x");
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    };
    ASSERT_FALSE(waitFor(500ms)) << "the program ended without a signal";
    ::kill(pid, SIGTERM);
    EXPECT_FALSE(waitFor(1000ms)) << "the first signal gave no grace";
    ::kill(pid, SIGTERM);
    const auto status = waitFor(2000ms);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the second signal did not end the program";
    }
    EXPECT_TRUE(WIFEXITED(*status));
    const auto saved = nlohmann::json::parse(ReadFile(dir / "jobs/job-000001/job.json"));
    EXPECT_EQ(saved["receiving"], false);
    EXPECT_NE(saved["cutOff"], "");
}

// A web view on loopback answers only to loopback names: a page elsewhere whose own name
// resolves to this machine (DNS rebinding) gets nothing.
TEST(VirtualPrinter, WebViewOnLoopbackAnswersOnlyToLoopbackNames) {
    struct Case {
        const char* host;
        const char* bound;
        bool allowed;
    };
    const Case cases[] = {
        /* 0*/ {"127.0.0.1:8631", "127.0.0.1", true},
        /* 1*/ {"localhost:8631", "127.0.0.1", true},
        /* 2*/ {"LocalHost", "127.0.0.1", true},
        /* 3*/ {"[::1]:8631", "::1", true},
        /* 4*/ {"127.0.0.2", "localhost", true},
        /* 5*/ {"attacker.example:8631", "127.0.0.1", false},
        /* 6*/ {"localhost.attacker.example", "127.0.0.1", false},
        /* 7*/ {"", "127.0.0.1", false},
        /* 8*/ {"[::1].attacker.example", "::1", false},
        /* 9*/ {"127.0.0.1.attacker.example", "127.0.0.1", false},
        /*10*/ {"localhost:8631x", "127.0.0.1", false},
        /*11*/ {"printer.example:8631", "0.0.0.0", true},  // exposed on purpose
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << cases[i].host);
        EXPECT_EQ(HostAllowed(cases[i].host, cases[i].bound), cases[i].allowed);
    }
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
    printer.Job(Bytes("<ESC>A<ESC>Q1<ESC>Z"));
    const auto foreign = printer.Web().Get("/api/jobs", {{"Host", "attacker.example"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 421);
    EXPECT_EQ(foreign->body.find("job"), std::string::npos);
    const auto own = printer.Web().Get("/api/jobs", {{"Host", "localhost"}});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200);
}

// The pipeline end to end: the engine prints to a CUPS raw queue whose device is the virtual
// printer's port.
class VirtualPrinterQueue : public CupsQueues {};

TEST_F(VirtualPrinterQueue, JobThroughACupsQueueArrivesAsTheEngineWroteIt) {
    TempDir dir;
    LoopbackPrinter printer(LoopbackPrinter::Options(dir.Path()));
    // The queue the example's layout names.
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "NR-Demo", "-E", "-v",
                                     "socket://127.0.0.1:" + std::to_string(printer.JobPort())}),
              "");
    TempDir example;
    CopyExampleWithoutLogo(example);
    const RunResult r =
        RunQuern({"./shipping.ini", "./shipping.txt"}, example.Path(), Cups().Environment());
    Cups().Tool(kLpadmin, {"-x", "NR-Demo"});
    ASSERT_EQ(r.status, 0) << r.err;
    const StoredJob job = printer.WaitForJob(1);
    EXPECT_BYTES(ExampleJob(), ReadFile(printer.FolderOf(1) + "/job.prn"));
    EXPECT_EQ(job.labels.size(), 3u);
    EXPECT_EQ(job.cutOff, "");
}

TEST(VirtualPrinter, ReadsListenAddresses) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: does not read
        int port;
    };
    const Case cases[] = {
        {"9100", "127.0.0.1", 9100}, {"0.0.0.0:9101", "0.0.0.0", 9101},
        {"[::1]:0", "::1", 0},       {"localhost:8631", "localhost", 8631},
        {"::1:9100", nullptr, 0},    {"[::1]", nullptr, 0},
        {"host:", nullptr, 0},       {":9100", nullptr, 0},
        {"65536", nullptr, 0},       {"-1", nullptr, 0},
        {"91x", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = ParseNetAddress(c.text, "127.0.0.1");
        ASSERT_EQ(address.has_value(), c.host != nullptr);
        if (address) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}

// A job's texts keep their messages' codes and parts in job.json, so that a page can say
// them again in the language its reader asks for; an older job.json of plain texts still reads.
TEST(JobStore, TextsOfAJobKeepTheirMessages) {
    const MessageCatalogue english = MessageCatalogue::Load(
        (std::filesystem::path(QUERN_BINARY).parent_path() / "locale/en/LC_MESSAGES/quern.mo")
            .string());
    StoredJob job;
    job.number = 7;
    NoteOn(job, Message("Q504", {{"server", "/run/cups"},
                                 {"reason", Message("Q509", {{"seconds", "30"}})}}));
    job.cutOffMessage = Message("Q827", {{"limit", 20000}});
    job.cutOff = job.cutOffMessage->Text();
    job.cutOffCode = "Q827";
    StoredLabel label;
    label.legend = {"內建字型 M 以等寬字型近似"};
    label.legendCodes = {"Q611"};
    label.legendMessages = {Message("Q611", {{"font", "M"}})};
    job.labels.push_back(label);

    const StoredJob back = JobFromJson(nlohmann::json::parse(JsonText(JobToJson(job))));
    ASSERT_EQ(back.noteMessages.size(), 1u);
    ASSERT_TRUE(back.noteMessages[0]);
    EXPECT_EQ(back.noteMessages[0]->Text(Language::kEnglish, english),
              "cannot get the list of printers from /run/cups: the print server did not answer a "
              "request for 30 seconds");
    EXPECT_EQ(back.noteCodes, std::vector<std::string>{"Q504"});
    ASSERT_TRUE(back.cutOffMessage);
    EXPECT_EQ(back.cutOffMessage->Part("limit"), "20000");
    ASSERT_EQ(back.labels.size(), 1u);
    ASSERT_TRUE(back.labels[0].legendMessages.at(0));
    EXPECT_EQ(back.labels[0].legendMessages[0]->Text(Language::kEnglish, english),
              "resident font M is shown in a monospaced face");

    // Plain texts, and a code this version does not know, read as texts only.
    const StoredJob old = JobFromJson(nlohmann::json::parse(
        R"({"notes": ["舊的說明", {"code": "Q999", "text": "x", "parts": {}}]})"));
    EXPECT_EQ(old.notes, (std::vector<std::string>{"舊的說明", "x"}));
    EXPECT_EQ(old.noteCodes, (std::vector<std::string>{"", "Q999"}));
    EXPECT_FALSE(old.noteMessages.at(0));
    EXPECT_FALSE(old.noteMessages.at(1));
}

TEST(VirtualPrinter, CommandLineMistakes) {
    struct Case {
        std::vector<std::string> args;
        const char* code;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {{"--listen", "9100"}, "Q011", {}},
        {{"--listen", "[::1]", "--preview", "x"}, "Q013", {"listen", "'[::1]'"}},
        {{"--listen", "0", "--http", "port", "--preview", "x"}, "Q013", {"http", "'port'"}},
        {{"--idle-timeout=0", "--listen", "0", "--preview", "x"}, "Q013", {"idle-timeout", "'0'"}},
        {{"--keep", "-3", "--listen", "0", "--preview", "x"}, "Q013", {"keep", "'-3'"}},
        {{"--keep-bytes", "0", "--listen", "0", "--preview", "x"}, "Q013", {"keep-bytes", "'0'"}},
        {{"--max-picture-bytes=12x", "--listen", "0", "--preview", "x"},
         "Q013",
         {"max-picture-bytes", "'12x'"}},
        {{"--listen", "0", "--preview", "x", "-o", "out.prn"}, "Q012", {}},
        {{"--listen", "0", "--preview", "x", "SET.INI"}, "Q012", {}},
    };
    for (const Case& c : cases) {
        const RunResult r = RunQuern(c.args, "", {"LANG=en_US.UTF-8"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(IsMessage(r.err, c.code, c.parts));
        EXPECT_FALSE(HasCjk(r.err)) << r.err;
    }
}

}  // namespace
}  // namespace quern::test
