// The print service run for real: `quern serve` processes on loopback, virtual printers and
// sinks of the test's as their socket printers, jobs posted over HTTP. Two instances share one
// PostgreSQL queue and one of them is killed in the middle; eight clients post a thousand jobs at
// once; the README's example prints its label. Every job ends done exactly once, with the bytes
// `quern -o` writes for it, in its printer's order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "support/bytes.h"
#include "support/ports.h"
#include "support/postgres_server.h"
#include "support/printer_peers.h"
#include "support/run.h"
#include "support/service_client.h"
#include "support/service_process.h"

namespace quern::test {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// One printer-font text a label: small jobs whose every label names its job and record.
constexpr const char* kLayout = R"([Printer]
Device=NR-Test
Width=50
Height=20

[I1]
Horizontal=5
Vertical=5
HExpansion=1
VExpansion=1
Pitch=2
Rotate=0
Font=M
Text=1,20
)";

// A job the test posts, and what the service made of it.
struct PostedJob {
    std::string printer;
    std::string data;
    int copies = 1;
    std::string recordsRange;  // empty: every record
    std::int64_t id = 0;       // the service's, once accepted

    json Body() const {
        json body = {{"layout", "tag"}, {"printer", printer}, {"data", data}};
        if (copies != 1)
            body["copies"] = copies;
        if (!recordsRange.empty())
            body["records_range"] = recordsRange;
        return body;
    }
};

// The folder of layouts the services serve.
struct Layouts {
    Layouts() { dir.Write("tag.ini", kLayout); }
    std::string Path() const { return dir.Path(); }

    // What `quern -o` writes for the job: the bytes its printer must receive.
    std::string Expected(const PostedJob& job) const {
        const TempDir work;
        work.Write("data.txt", job.data);
        std::vector<std::string> args = {"-q", "-o", work / "job.prn", dir / "tag.ini",
                                         work / "data.txt"};
        if (job.copies != 1)
            args.insert(args.end(), {"--copies", std::to_string(job.copies)});
        if (!job.recordsRange.empty())
            args.insert(args.end(), {"--records", job.recordsRange});
        const RunResult r = RunQuern(args, work.Path());
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(work / "job.prn");
    }

    TempDir dir;
};

// `quern serve` on a free loopback port, in FOLDER (its state folder inside), under an
// English locale.
std::unique_ptr<ServiceProcess> Serve(const TempDir& folder, std::vector<std::string> args) {
    args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    return std::make_unique<ServiceProcess>(
        folder.Path(), args, std::vector<std::string>{"LANG=en_US.UTF-8", "LANGUAGE=en"});
}

// A socket printer that keeps every job it takes, in the order it took them, one at a time.
// A slow one takes 4 KiB every 5 ms through a small receive buffer until it is sped up, so
// that a large job is on its way for a while, most of it still with its sender.
class JobSink {
  public:
    explicit JobSink(bool slow = false)
        : slow_(slow),
          peer_([this](int client, const std::atomic<bool>& stop) { Take(client, stop); },
                slow ? 4096 : 0) {}
    int Port() const { return peer_.Port(); }
    void SpeedUp() { slow_ = false; }
    // The jobs taken whole, and the bytes so far of the one on its way.
    std::vector<std::string> Jobs() const {
        const std::lock_guard lock(mutex_);
        return jobs_;
    }
    std::size_t Arriving() const {
        const std::lock_guard lock(mutex_);
        return arriving_.size();
    }

  private:
    void Take(int client, const std::atomic<bool>& stop) {
        char buffer[4096];
        while (!stop) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            {
                const std::lock_guard lock(mutex_);
                arriving_.append(buffer, static_cast<std::size_t>(n));
            }
            if (slow_)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(arriving_));
        arriving_.clear();
    }

    std::atomic<bool> slow_;
    mutable std::mutex mutex_;
    std::vector<std::string> jobs_;
    std::string arriving_;
    Peer peer_;  // last: its thread ends before the jobs go
};

// Runs FN(i) for i in [0, N) on THREADS threads.
template <typename Fn>
void InParallel(int n, int threads, Fn fn) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = next++; i < n; i = next++)
                fn(i);
        });
    }
    for (std::thread& t : pool)
        t.join();
}

// What a virtual printer received, job by job, in the order it received them.
std::vector<std::string> Received(const VirtualPrinterProcess& printer) {
    std::vector<std::string> jobs;
    const int count = printer.JobCount();
    for (int n = 1; n <= count; ++n)
        jobs.push_back(printer.Job(n));
    return jobs;
}

// Two instances of the service on one PostgreSQL queue, three printers: two virtual printers
// and a slow one. Instance a starts first and takes the printers; b starts and takes requests
// too. 200 jobs are posted at random to both (each with an idempotency key, posted again to b
// when a gives no answer), and a is killed with SIGKILL halfway, while it sends a large job
// to the slow printer. b takes the printers over once a's leases run out. The test plays the person
// for each job a had handed to its printer: printed when a whole copy of it arrived, else print it
// again. In the end every job is done, each arrived exactly once as `quern -o` writes it, and each
// printer took a job accepted before another was posted before that one; the one thing beyond that
// a printer may hold is the cut-off start of a held job printed again.
TEST(ServiceOnPostgresql, InstanceKilledMidRunLosesAndRepeatsNothing) {
    constexpr int kJobs = 200, kPrinters = 3, kBig = 100;
    PostgresServer database;
    ASSERT_EQ(database.Start(), "");
    const Layouts layouts;
    const VirtualPrinterProcess printer0, printer1;
    ASSERT_NE(printer0.Port(), 0);
    ASSERT_NE(printer1.Port(), 0);
    JobSink slow(/*slow=*/true);
    const auto received = [&](int p) {
        return p == 0 ? Received(printer0) : p == 1 ? Received(printer1) : slow.Jobs();
    };
    std::vector<std::string> args = {"--layouts", layouts.Path(), "--database",
                                     database.NewDatabase()};
    const int ports[kPrinters] = {printer0.Port(), printer1.Port(), slow.Port()};
    for (int p = 0; p < kPrinters; ++p) {
        // Each job taken whole before the next comes, as a printer's raw port takes them.
        args.insert(args.end(), {"--printer", "p" + std::to_string(p) + "=socket://127.0.0.1:" +
                                                  std::to_string(ports[p]) + "?waiteof=true"});
    }
    const TempDir folderA, folderB;
    const auto instance = [&](const std::string& name, const TempDir& folder) {
        std::vector<std::string> more = args;
        more.insert(more.end(), {"--instance", name});
        return Serve(folder, more);
    };

    // Jobs of 1 to 4 records (one in ten of 40), some with copies or a range of records,
    // each record naming its job; the first three go to a, one to each printer; job kBig
    // goes to the slow printer, 160,000 labels (some 7 MB: more than the sockets' buffers hold).
    std::mt19937 random(29);
    std::vector<PostedJob> jobs(kJobs);
    std::vector<int> target(kJobs);  // 0: a, 1: b
    for (int i = 0; i < kJobs; ++i) {
        PostedJob& job = jobs[i];
        job.printer = "p" + std::to_string(i < kPrinters ? i : random() % kPrinters);
        int records = random() % 10 == 0 ? 40 : 1 + static_cast<int>(random() % 4);
        if (i == kBig)
            records = 40;
        for (int r = 1; r <= records; ++r) {
            char line[32];
            std::snprintf(line, sizeof line, "J%03dR%02d\n", i, r);
            job.data += line;
        }
        job.copies = random() % 5 == 0 ? 2 : 1;
        if (records > 1 && random() % 7 == 0)
            job.recordsRange = "2-";
        if (i == kBig) {
            job.printer = "p2";
            job.copies = 4000;
            job.recordsRange.clear();
        }
        target[i] = i < kPrinters ? 0 : static_cast<int>(random() % 2);
    }
    // What each job must look like at its printer, made while the services work.
    std::vector<std::string> expected(kJobs);
    std::thread making(
        [&] { InParallel(kJobs, 3, [&](int i) { expected[i] = layouts.Expected(jobs[i]); }); });
    struct Joiner {
        std::thread& t;
        ~Joiner() {
            if (t.joinable())
                t.join();
        }
    } joinMaking{making};

    // Each job's first POST sent and its 202 received.
    std::vector<Clock::time_point> postedAt(kJobs), acceptedAt(kJobs);
    std::mutex mutex;
    std::vector<std::string> errors;
    std::atomic<int> accepted{0};
    std::atomic<bool> aDead{false};
    std::unique_ptr<ServiceProcess> a = instance("a", folderA), b;
    ASSERT_NE(a->Port(), 0) << a->Err();
    const auto post = [&](ServiceClient& toA, ServiceClient* toB, int i) {
        const std::vector<std::pair<std::string, std::string>> key = {
            {"Idempotency-Key", "job-" + std::to_string(i)}};
        postedAt[i] = Clock::now();
        Answer answer;
        if (target[i] == 0 && !aDead)
            answer = toA.Post("/v1/jobs", jobs[i].Body(), key);
        if (answer.status == 0 && toB != nullptr)  // a is dead, or died with the request
            answer = toB->Post("/v1/jobs", jobs[i].Body(), key);
        acceptedAt[i] = Clock::now();
        const json body = answer.Json();
        if (answer.status != 202 || !body.contains("id")) {
            const std::lock_guard lock(mutex);
            errors.push_back("job " + std::to_string(i) + ": " + std::to_string(answer.status) +
                             " " + answer.body);
            return;
        }
        jobs[i].id = body["id"].get<std::int64_t>();
        ++accepted;
    };
    {
        ServiceClient toA(a->Port());
        for (int i = 0; i < kPrinters; ++i) {
            post(toA, nullptr, i);
            ASSERT_TRUE(toA.WaitFor(jobs[i].id, {"done"}, std::chrono::seconds(30)));
        }
    }
    b = instance("b", folderB);
    ASSERT_NE(b->Port(), 0) << b->Err();

    // Four clients post the rest; a is killed once the large job is on its way.
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            ServiceClient toA(a->Port()), toB(b->Port());
            for (int i = kPrinters + c; i < kJobs; i += 4)
                post(toA, &toB, i);
        });
    }
    ServiceClient client(b->Port());
    bool bigOnItsWay = false;
    for (int i = 0; i < 6000 && !bigOnItsWay; ++i) {
        bigOnItsWay = slow.Arriving() >= 32768;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(bigOnItsWay) << "the large job did not start";
    aDead = true;
    a->Stop(SIGKILL);
    slow.SpeedUp();
    for (std::thread& t : clients)
        t.join();
    making.join();
    ASSERT_THAT(errors, testing::IsEmpty()) << a->Err() << b->Err();
    {
        std::set<std::int64_t> ids;
        for (const PostedJob& job : jobs)
            ids.insert(job.id);
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(kJobs)) << "two requests made one job";
    }

    // Wait for every job to end; decide each held job from what its printer received.
    std::map<std::int64_t, bool> resolved;  // held job -> printed
    std::vector<bool> ended(kJobs, false);
    const auto until = Clock::now() + std::chrono::seconds(120);
    for (int left = kJobs; left > 0 && Clock::now() < until;) {
        for (int i = 0; i < kJobs; ++i) {
            if (ended[i])
                continue;
            const Answer got = client.Get("/v1/jobs/" + std::to_string(jobs[i].id));
            const std::string state = got.Json().value("state", "");
            if (state == "held") {
                const std::vector<std::string> got = received(std::stoi(jobs[i].printer.substr(1)));
                const bool printed = std::find(got.begin(), got.end(), expected[i]) != got.end();
                const Answer r = client.Post("/v1/jobs/" + std::to_string(jobs[i].id) + "/resolve",
                                             {{"printed", printed}});
                EXPECT_EQ(r.status, 200) << r.body;
                resolved[jobs[i].id] = printed;
            } else if (state == "done" || state == "failed" || state == "cancelled") {
                EXPECT_EQ(state, "done") << got.body;
                ended[i] = true;
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int i = 0; i < kJobs; ++i)
        EXPECT_TRUE(ended[i]) << "job " << jobs[i].id << " (the test's " << i << ") has not ended";
    EXPECT_LE(resolved.size(), static_cast<std::size_t>(kPrinters));
    const auto printed =
        std::count_if(resolved.begin(), resolved.end(), [](const auto& r) { return r.second; });
    std::cout << "[ held jobs: " << printed << " printed, " << resolved.size() - printed
              << " printed again ]" << std::endl;
    // The large job was cut off: held, and printed again.
    const auto big = resolved.find(jobs[kBig].id);
    EXPECT_TRUE(big != resolved.end() && !big->second) << "the large job was not held";

    // Every printer's jobs: each posted job once, as `quern -o` writes it; a job accepted
    // before another was posted comes first (a held job's later jobs wait for the person's
    // decision); before the whole copy of a held job printed again may come its cut-off start.
    std::map<std::string, int> byBytes;
    for (int i = 0; i < kJobs; ++i)
        byBytes[expected[i]] = i;
    std::vector<int> arrived(kJobs, 0);
    for (int p = 0; p < kPrinters; ++p) {
        SCOPED_TRACE("printer p" + std::to_string(p));
        std::vector<int> order;
        int cutOff = 0;
        for (const std::string& bytes : received(p)) {
            const auto it = byBytes.find(bytes);
            if (it == byBytes.end()) {
                bool heldStart = false;
                for (int i = 0; i < kJobs; ++i) {
                    const auto held = resolved.find(jobs[i].id);
                    heldStart = heldStart || (held != resolved.end() && !held->second &&
                                              expected[i].starts_with(bytes));
                }
                EXPECT_TRUE(heldStart)
                    << "the printer received what no job is: " << Readable(bytes.substr(0, 200));
                ++cutOff;
                continue;
            }
            const int i = it->second;
            EXPECT_EQ(jobs[i].printer, "p" + std::to_string(p)) << "job " << jobs[i].id;
            ++arrived[i];
            for (const int before : order) {
                EXPECT_FALSE(acceptedAt[i] < postedAt[before])
                    << "job " << jobs[before].id << " printed before job " << jobs[i].id
                    << ", which was accepted before it was posted:\n"
                    << client.Get("/v1/jobs/" + std::to_string(jobs[before].id)).body << "\n"
                    << client.Get("/v1/jobs/" + std::to_string(jobs[i].id)).body;
            }
            order.push_back(i);
        }
        EXPECT_LE(cutOff, 1);
    }
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(arrived[i], 1) << "job " << jobs[i].id << " arrived " << arrived[i] << " times";
    EXPECT_EQ(b->Stop(SIGTERM), 0) << b->Err();
}

// Eight clients post a thousand one-label jobs at once to one service on its SQLite default:
// every request is accepted, every job ends done, and each printer took each of its jobs
// once, in the order the service accepted them.
TEST(ServiceUnderLoad, EightClientsAThousandJobsNoneLost) {
    constexpr int kJobs = 1000, kClients = 8, kPrinters = 4;
    const Layouts layouts;
    const TempDir folder;
    std::vector<std::string> args = {"--layouts", layouts.Path()};
    std::vector<std::unique_ptr<JobSink>> printers;
    for (int p = 0; p < kPrinters; ++p) {
        printers.push_back(std::make_unique<JobSink>());
        args.insert(args.end(), {"--printer", "p" + std::to_string(p) + "=socket://127.0.0.1:" +
                                                  std::to_string(printers.back()->Port())});
    }
    const std::unique_ptr<ServiceProcess> service = Serve(folder, args);
    ASSERT_NE(service->Port(), 0) << service->Err();

    std::vector<PostedJob> jobs(kJobs);
    std::mutex mutex;
    std::vector<std::string> errors;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            ServiceClient client(service->Port());
            for (int i = c; i < kJobs; i += kClients) {
                char data[16];
                std::snprintf(data, sizeof data, "job%04d\n", i);
                jobs[i].printer = "p" + std::to_string(i % kPrinters);
                jobs[i].data = data;
                const Answer a = client.Post("/v1/jobs", jobs[i].Body());
                const json answer = a.Json();
                if (a.status != 202 || !answer.contains("id")) {
                    const std::lock_guard lock(mutex);
                    errors.push_back(std::to_string(a.status) + " " + a.body);
                    continue;
                }
                jobs[i].id = answer["id"].get<std::int64_t>();
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    ASSERT_THAT(errors, testing::IsEmpty()) << service->Err();

    std::set<std::int64_t> ids;
    for (const PostedJob& job : jobs)
        ids.insert(job.id);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kJobs)) << "two requests made one job";

    // The list of jobs, page by page, until every job has ended.
    ServiceClient client(service->Port());
    std::map<std::int64_t, json> listed;
    const auto until = Clock::now() + std::chrono::seconds(120);
    for (bool ended = false; !ended && Clock::now() < until;) {
        listed.clear();
        for (std::int64_t before = 0;;) {
            const Answer page = client.Get(
                "/v1/jobs?limit=500" + (before > 0 ? "&before_id=" + std::to_string(before) : ""));
            ASSERT_EQ(page.status, 200) << page.body;
            const json body = page.Json();
            for (const json& job : body["jobs"])
                listed[job["id"].get<std::int64_t>()] = job;
            if (body["next_before_id"].is_null())
                break;
            before = body["next_before_id"].get<std::int64_t>();
        }
        ended = std::all_of(listed.begin(), listed.end(), [](const auto& j) {
            const std::string state = j.second["state"];
            return state != "queued" && state != "checking" && state != "printing";
        });
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kJobs));
    for (const PostedJob& job : jobs) {
        const json& got = listed[job.id];
        EXPECT_EQ(got["state"], "done") << got.dump();
        EXPECT_EQ(got["labels_done"], 1) << got.dump();
    }

    // Each printer's jobs: one mark each, in the order of their ids.
    const std::regex mark("job[0-9]{4}");
    for (int p = 0; p < kPrinters; ++p) {
        SCOPED_TRACE("printer p" + std::to_string(p));
        std::vector<std::pair<std::int64_t, std::string>> want;
        for (const PostedJob& job : jobs) {
            if (job.printer == "p" + std::to_string(p))
                want.emplace_back(job.id, job.data.substr(0, 7));
        }
        std::sort(want.begin(), want.end());
        std::vector<std::string> wantMarks, gotMarks;
        for (const auto& [id, m] : want)
            wantMarks.push_back(m);
        for (const std::string& bytes : printers[p]->Jobs()) {
            for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), mark);
                 it != std::sregex_iterator(); ++it)
                gotMarks.push_back(it->str());
        }
        EXPECT_EQ(gotMarks, wantMarks);
        EXPECT_EQ(printers[p]->Jobs().size(), wantMarks.size());
    }
    EXPECT_EQ(service->Stop(SIGTERM), 0) << service->Err();
}

// The README's example of the service, run as it is written there from a folder that holds
// the examples as the repository's root does: its ports are swapped for free ones and its
// home for a folder of the test's. The label reaches the virtual printer as `quern -o`
// writes it.
TEST(ServiceReadme, CurlExamplePrintsALabel) {
    const std::string readme = ReadFile(std::string(QUERN_SOURCE_DIR) + "/README.md");
    const std::size_t marker = readme.find("<!-- README service example");
    ASSERT_NE(marker, std::string::npos);
    // The indented block after the marker, its indent taken off.
    std::string script;
    std::size_t at = readme.find('\n', marker) + 1;
    while (at < readme.size()) {
        const std::size_t end = readme.find('\n', at);
        const std::string line = readme.substr(at, end - at);
        at = end == std::string::npos ? readme.size() : end + 1;
        if (line.starts_with("    "))
            script += line.substr(4) + "\n";
        else if (!line.empty())
            break;
    }
    ASSERT_THAT(script, HasSubstr("curl"));
    const int printerPort = FreeLoopbackPort(), webPort = FreeLoopbackPort(),
              servicePort = FreeLoopbackPort();
    for (const auto& [from, to] : {std::pair<std::string, int>{"9100", printerPort},
                                   {"8632", webPort},
                                   {"8631", servicePort}})
        script = std::regex_replace(script, std::regex(from), std::to_string(to));

    const TempDir home;
    std::filesystem::create_directory_symlink(std::string(QUERN_SOURCE_DIR) + "/examples",
                                              home / "examples");
    const std::string bin = std::filesystem::path(QUERN_BINARY).parent_path().string();
    const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    std::vector<std::string> envStrings = {"PATH=" + path, "HOME=" + home.Path(),
                                           "LANG=en_US.UTF-8", "LANGUAGE=en"};
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = home / "out.txt";
    // The shell and what it leaves running form a process group of their own, ended below.
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::setpgid(0, 0);
        if (::chdir(home.Path().c_str()) != 0)
            ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(in, 0);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        ::execle("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    ::setpgid(shell, shell);
    struct Group {
        pid_t id;
        ~Group() {
            ::kill(-id, SIGTERM);
            for (int i = 0; i < 500 && ::kill(-id, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::kill(-id, SIGKILL);
        }
    } group{shell};
    int status = -1;
    for (int i = 0; i < 3000 && ::waitpid(shell, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string said = ReadFile(outPath);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    ASSERT_THAT(said, HasSubstr(R"({"id":1,"state":"queued"})"));

    ServiceClient client(servicePort);
    const auto job =
        client.WaitFor(1, {"done", "failed", "cancelled", "held"}, std::chrono::seconds(30));
    ASSERT_TRUE(job) << said;
    EXPECT_EQ((*job)["state"], "done") << job->dump();

    const TempDir work;
    work.Write("data.txt", "P000000101Ada Lovelace        London              01\n");
    const RunResult want =
        RunQuern({"-q", "-o", work / "job.prn", home / "examples/shipping.ini", work / "data.txt"});
    ASSERT_EQ(want.status, 0) << want.err;
    std::string got;
    for (int i = 0; i < 500; ++i) {
        const std::string meta = ReadFile(home / "labels/job-000001/job.json");
        if (std::regex_search(meta, std::regex(R"("receiving": ?false)"))) {
            got = ReadFile(home / "labels/job-000001/job.prn");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_BYTES(ReadFile(work / "job.prn"), got);
}

}  // namespace
}  // namespace quern::test
