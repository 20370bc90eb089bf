// Print queues through a CUPS scheduler of the test's own (support/cups_scheduler.h), whose
// raw queues send to a listener of the test.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "platform/printsystem.h"
#include "support/bytes.h"
#include "support/cups_scheduler.h"
#include "support/messages.h"
#include "support/run.h"

namespace quern::test {
namespace {

using namespace std::chrono_literals;

struct AtScopeEnd {
    std::function<void()> action;
    ~AtScopeEnd() { action(); }
};

struct JobInfo {
    int id = 0;
    std::string title;
    std::string format;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

// The scheduler's newest job (id 0 when it has none).
JobInfo LastJob() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    JobInfo last;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id > last.id)
            last = {jobs[i].id, jobs[i].title, jobs[i].format, jobs[i].state};
    }
    cupsFreeJobs(count, jobs);
    return last;
}

TEST_F(CupsQueues, ListPrintersShowsQueuesAndInstances) {
    const RunResult r = Quern({"--list-printers"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "lab\nlab/two\nlab300\n");
    EXPECT_EQ(r.err, "");
}

// The job that reaches the printer is the job quern writes to a file for a printer of the
// same resolution, one job per run, named after the queue found.
TEST_F(CupsQueues, JobReachesThePrinterUnchanged) {
    struct Case {
        const char* what;
        const char* device;
        std::vector<std::string> args;
        int dpi;  // the resolution the job is made for
        const char* queue;
    };
    const Case cases[] = {
        {"exact name, raw queue: 8 dots per mm", "lab", {}, 203, "lab"},
        {"instance, case ignored", "LAB/Two", {}, 203, "lab/two"},
        {"prefix; the queue reports 300 dpi", "lab3", {}, 300, "lab300"},
        {"--dpi overrides the queue", "lab300", {"--dpi", "600"}, 600, "lab300"},
        {"--dpi on a raw queue", "lab", {"--dpi", "300"}, 300, "lab"},
        {"-q: nothing said", "lab", {"-q"}, 203, "lab"},
    };
    // Big5 text and bytes above 0x7F in the record and the layout.
    const std::string data = "\xab\x7e\xa6\x57 A\x80\xff\r\n\xb4\xfa\xb8\xd5 B\r\n";
    std::map<int, std::string> printedAt;  // by resolution
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work;
        work.Write("layout.ini", std::string("[Printer]\r\nDevice=") + c.device +
                                     "\r\nWidth=50\r\nHeight=30\r\n"
                                     "[I1]\r\nHorizontal=5.5\r\nVertical=3\r\n"
                                     "Text=\"\xab\x7e\xa6\x57:\",1,8\r\n"
                                     "[L1]\r\nHorizontal=2\r\nVertical=2\r\nHThickness=3\r\n"
                                     "HLength=40\r\n");
        work.Write("data.txt", data);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {work / "layout.ini", work / "data.txt"});
        const RunResult r = Quern(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string printed = NextJob();
        // The line said on success names the queue, the labels and the server's job.
        if (c.args == std::vector<std::string>{"-q"})
            EXPECT_EQ(r.out + r.err, "");
        else
            EXPECT_TRUE(IsSuccessLine(r.err, 2, c.queue, LastJob().id));

        const RunResult file = Quern({"--output", work / "job.prn", "--dpi", std::to_string(c.dpi),
                                      work / "layout.ini", work / "data.txt"});
        ASSERT_EQ(file.status, 0) << file.err;
        EXPECT_BYTES(ReadFile(work / "job.prn"), printed);

        EXPECT_NE(printed.find("\xab\x7e\xa6\x57 A\x80\xff"), std::string::npos);
        printedAt[c.dpi] = printed;

        const JobInfo job = LastJob();
        EXPECT_EQ(job.title, c.queue);
        EXPECT_EQ(job.format, CUPS_FORMAT_RAW);
    }
    // The layout's job shows the resolution it was made for.
    EXPECT_NE(printedAt[203], printedAt[300]);
    EXPECT_NE(printedAt[300], printedAt[600]);
}

// -P, then Device=, then PRINTER, LPDEST and the default queue decide where the job goes;
// the job's bytes are the layout's, made for the chosen queue's resolution.
TEST_F(CupsQueues, QueueIsChosenOnTheCommandLineOrByTheEnvironment) {
    const std::string device = "socket://127.0.0.1:" + std::to_string(Printer().Port());
    // A default queue of its own, removed again: removing the default queue leaves none.
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "spare", "-E", "-v", device}), "");
    const AtScopeEnd removeSpare{[] { Cups().Tool(kLpadmin, {"-x", "spare"}); }};
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-d", "spare"}), "");
    // The runs inherit neither variable from the test's own environment (CUPS takes an empty
    // one for a queue named "").
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");

    struct Case {
        const char* what;
        const char* deviceKey;  // the layout's Device= line
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* queue;
        int dpi;
    };
    const Case cases[] = {
        {"-P over Device=", "Device=lab3", {"-P", "lab"}, {"PRINTER=lab300"}, "lab", 203},
        {"-P takes an instance", "Device=lab", {"-P", "lab/two"}, {}, "lab/two", 203},
        {"Device= over PRINTER", "Device=lab3", {}, {"PRINTER=lab"}, "lab300", 300},
        {"PRINTER without Device=", "", {}, {"PRINTER=lab300", "LPDEST=lab"}, "lab300", 300},
        {"an empty Device= is none", "Device=", {}, {"LPDEST=lab300"}, "lab300", 300},
        {"the default queue", "", {}, {}, "spare", 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work;
        work.Write("layout.ini", std::string("[Printer]\r\n") + c.deviceKey +
                                     "\r\nWidth=50\r\nHeight=30\r\n[I1]\r\nText=1,8\r\n");
        work.Write("data.txt", "record 1\r\n");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {work / "layout.ini", work / "data.txt"});
        std::vector<std::string> env = Cups().Environment();
        env.insert(env.end(), c.env.begin(), c.env.end());
        const RunResult r = RunQuern(args, "", env);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string printed = NextJob();
        EXPECT_EQ(LastJob().title, c.queue);

        const RunResult file = Quern({"-o", work / "job.prn", "-d", std::to_string(c.dpi),
                                      work / "layout.ini", work / "data.txt"});
        ASSERT_EQ(file.status, 0) << file.err;
        EXPECT_BYTES(ReadFile(work / "job.prn"), printed);
    }

    // The default queue is marked in the list; a script takes the first field.
    EXPECT_EQ(Quern({"--list-printers"}).out, "lab\nlab/two\nlab300\nspare\tdefault\n");

    TempDir work;
    const std::string layout = work.Write("layout.ini", "[Printer]\r\nDevice=lab\r\n");
    const std::string data = work.Write("data.txt", "x\r\n");
    // --title names the job in the queue.
    RunResult r = Quern({"--title", "Parcels, morning", layout, data});
    ASSERT_EQ(r.status, 0) << r.err;
    NextJob();
    EXPECT_EQ(LastJob().title, "Parcels, morning");
    // A queue named outside the layout must be there by its exact name; none is looked for
    // by a prefix.
    for (const auto& [args, env] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-P", "lab3", layout, data}, "LPDEST=lab"},
             {{work.Write("none.ini", "[Printer]\r\n"), data}, "PRINTER=lab3"}}) {
        std::vector<std::string> withEnv = Cups().Environment();
        withEnv.push_back(env);
        r = RunQuern(args, "", withEnv);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(
            r.err,
            "quern: Q502: RAW Print 找不到印表機:lab3\r\nlab\r\nlab/two\r\nlab300\r\nspare\r\n\n");
    }
    ExpectNothingPrinted();
}

TEST_F(CupsQueues, QueueReportsItsDefaultResolution) {
    auto printers = MakeCupsPrintSystem();
    EXPECT_EQ(printers->ResolutionDpi("lab300"), std::optional<int>(300));
    EXPECT_EQ(printers->ResolutionDpi("lab"), std::nullopt);
    EXPECT_EQ(printers->ResolutionDpi("lab/two"), std::nullopt);
    EXPECT_EQ(printers->ResolutionDpi("missing"), std::nullopt);
}

// Every byte value, in write order, whatever the size of a write; an empty write does not
// end the document early.
TEST_F(CupsQueues, SinkPassesEveryByteInWriteOrder) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += static_cast<char>(i * 7);
    const std::vector<std::string> writes = {std::string(10, '\0'), "",  all,
                                             Bytes("<ESC>A"),       big, Bytes("<ESC>Z")};
    auto printers = MakeCupsPrintSystem();
    auto sink = printers->StartJob("lab", "");
    std::string want;
    for (const auto& w : writes) {
        sink->Write(w);
        want += w;
    }
    sink->Finish();
    EXPECT_BYTES(want, NextJob());
}

TEST_F(CupsQueues, UnfinishedSinkCancelsItsJob) {
    auto printers = MakeCupsPrintSystem();
    {
        auto sink = printers->StartJob("lab", "");
        sink->Write(Bytes("<NUL><ESC>A half a label"));
    }
    EXPECT_EQ(LastJob().state, IPP_JSTATE_CANCELED);
    ExpectNothingPrinted();
}

// The server stops taking the document: the job stops with its reason and prints nothing.
TEST_F(CupsQueues, RefusedWriteIsAnError) {
    auto printers = MakeCupsPrintSystem();
    auto sink = printers->StartJob("lab", "");
    const std::string block(256 * 1024, '\x1b');
    try {
        for (int i = 0; i < 16; ++i)  // four times the server's request limit
            sink->Write(block);
        sink->Finish();
        ADD_FAILURE() << "the server took a document over its limit";
    } catch (const QuernError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("RAW Print 寫入失敗:lab ") +
                                             httpStatus(HTTP_STATUS_REQUEST_TOO_LARGE));
    }
    sink.reset();
    ExpectNothingPrinted();
}

// A scheduler that stops mid-job: the write gives up, says so, and the job prints nothing.
TEST_F(CupsQueues, StoppedServerTimesOutAWrite) {
    auto printers = MakeCupsPrintSystem(1s);
    auto sink = printers->StartJob("lab", "");
    const int job = LastJob().id;
    Cups().Signal(SIGSTOP);
    std::string message = "no error";
    try {
        // Far more than the socket holds; the server refuses a document of this size only
        // once it reads it again.
        for (int i = 0; i < 64; ++i)
            sink->Write(std::string(64 * 1024, 'x'));
    } catch (const QuernError& e) {
        message = e.what();
    }
    Cups().Signal(SIGCONT);
    EXPECT_EQ(message, "RAW Print 寫入失敗:lab 列印伺服器 1 秒沒有接收資料");
    sink.reset();
    EXPECT_EQ(LastJob().id, job);
    ExpectNothingPrinted();
}

// SIGTERM while the run waits for its data: the job it had started is cancelled.
TEST_F(CupsQueues, TerminatedRunCancelsItsJob) {
    TempDir work;
    work.Write("layout.ini", "[Printer]\r\nDevice=lab\r\n[I1]\r\nText=1,10\r\n");
    const int before = LastJob().id;
    std::string env;
    for (const auto& e : Cups().Environment())
        env += " '" + e + "'";
    // The data is a pipe that stays open and silent for a while.
    const std::string script = "cd '" + work.Path() + "' && sleep 3 | env" + env +
                               " sh -c 'echo $$ >pid; exec \"$0\" ./layout.ini /dev/stdin "
                               "2>err' '" QUERN_BINARY "'; echo $? >status";
    std::thread run([&] { EXPECT_EQ(std::system(script.c_str()), 0); });
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while ((LastJob().id == before || ReadFile(work / "pid").empty()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const std::string pid = ReadFile(work / "pid");
    if (!pid.empty())
        ::kill(std::stoi(pid), SIGTERM);
    run.join();
    ASSERT_FALSE(pid.empty()) << "the run did not start";
    EXPECT_EQ(ReadFile(work / "status"), "143\n");
    EXPECT_TRUE(IsMessage(ReadFile(work / "err"), "Q901", {"SIGTERM"}));
    const JobInfo job = LastJob();
    EXPECT_GT(job.id, before) << "the run started no job";
    EXPECT_EQ(job.state, IPP_JSTATE_CANCELED);
    ExpectNothingPrinted();
}

// A run that stops at its first record: the job it had started is cancelled.
TEST_F(CupsQueues, FailedRunPrintsNothing) {
    TempDir work;
    work.Write("layout.ini",
               "[Printer]\r\nDevice=lab\r\nFormat=Delimited\r\nQtyFixed=0\r\n"
               "[I1]\r\nText=F0\r\n");
    work.Write("data.txt", "a,b\r\nc,d\r\n");
    const int before = LastJob().id;
    const RunResult r = Quern({work / "layout.ini", work / "data.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("quern: ")) << r.err;
    const JobInfo job = LastJob();
    EXPECT_GT(job.id, before) << "the run started no job";
    EXPECT_EQ(job.state, IPP_JSTATE_CANCELED);
    ExpectNothingPrinted();
}

TEST_F(CupsQueues, MissingPrinterWritesTheListFiles) {
    TempDir work;
    work.Write("layout.ini", "[Printer]\r\nDevice=nosuch\r\n");
    work.Write("data.txt", "a\r\n");
    const int before = LastJob().id;
    const RunResult r = Quern({"./layout.ini", "./data.txt"}, work.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quern: Q501: 找不到印表機 \"nosuch\"\n");
    EXPECT_EQ(ReadFile(work / "Prints.txt"), "lab\r\nlab/two\r\nlab300\r\n");
    EXPECT_EQ(ReadFile(work / "prtname.txt"), "nosuch\r\n");
    EXPECT_EQ(LastJob().id, before) << "a job was started";
}

// A queue that goes away after the list was read, and one that refuses jobs.
TEST_F(CupsQueues, StartJobFailuresNameTheQueue) {
    const std::string device = "socket://127.0.0.1:" + std::to_string(Printer().Port());
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "gone", "-E", "-v", device}), "");
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "shut", "-v", device}), "");  // not accepting
    const AtScopeEnd removeShut{[] { Cups().Tool(kLpadmin, {"-x", "shut"}); }};

    auto printers = MakeCupsPrintSystem();
    const std::vector<std::string> listed = printers->PrinterNames();
    ASSERT_NE(std::find(listed.begin(), listed.end(), "gone"), listed.end());
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-x", "gone"}), "");

    std::string current;  // the list as it is now
    for (const auto& name : MakeCupsPrintSystem()->PrinterNames())
        current += name + "\r\n";
    try {
        printers->StartJob("gone", "");
        ADD_FAILURE() << "a job started on a removed queue";
    } catch (const QuernError& e) {
        EXPECT_EQ(std::string(e.what()), "RAW Print 找不到印表機:gone\r\n" + current);
        EXPECT_EQ(current.find("gone"), std::string::npos);
    }
    try {
        printers->StartJob("shut", "");
        ADD_FAILURE() << "a job started on a queue that refuses jobs";
    } catch (const QuernError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("RAW Print 無法開始列印工作:shut ")) << message;
        EXPECT_GT(message.size(), std::string("RAW Print 無法開始列印工作:shut ").size())
            << "the reason is missing";
    }
}

// Without a scheduler to talk to, listing and printing both stop with a message.
TEST(CupsServer, UnreachableServerIsAnError) {
    TempDir work;
    work.Write("layout.ini", "[Printer]\r\nDevice=lab\r\n");
    work.Write("data.txt", "a\r\n");
    const std::string socket = work / "no-scheduler.sock";
    for (const auto& args : {std::vector<std::string>{"--list-printers"},
                             std::vector<std::string>{work / "layout.ini", work / "data.txt"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = RunQuern(args, "", {"CUPS_SERVER=" + socket});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(IsMessage(r.err, "Q503", {socket}));
        EXPECT_EQ(r.out, "");
    }
}

// A server that takes connections but never answers: listing the queues gives up with a
// message instead of waiting for ever.
TEST(CupsServer, SilentServerTimesOut) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 8), 0);  // the kernel accepts; nobody reads
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string server = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    cupsSetServer(server.c_str());
    std::string message = "no error";
    try {
        MakeCupsPrintSystem(1s)->PrinterNames();
    } catch (const QuernError& e) {
        message = e.what();
    }
    cupsSetServer(nullptr);
    ::close(fd);
    EXPECT_EQ(message, "無法取得印表機清單 " + server + ": 列印伺服器 1 秒沒有回應要求");
}

}  // namespace
}  // namespace quern::test
