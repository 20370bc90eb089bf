// A CUPS scheduler of the test's own, with queues set up the way label printers are attached:
// raw queues to a printer's network port. The "printer" is a listener of the test that keeps
// what every connection sends. CupsQueues is the fixture of the tests that need a scheduler.
#pragma once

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
#include "support/ports.h"
#include "support/run.h"

extern char** environ;

namespace quern::test {

// Every wait of these tests ends after this long.
inline constexpr auto kWait = std::chrono::seconds(10);

inline const std::string kCupsd = "/usr/sbin/cupsd";
inline const std::string kLpadmin = "/usr/sbin/lpadmin";
inline const std::string kLpoptions = "/usr/bin/lpoptions";

// A printer on a network port: every connection is one job, kept whole.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("listener: " + std::string(std::strerror(errno)));
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~Listener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

    // Waits for `count` jobs and takes them; fewer when the wait runs out.
    std::vector<std::string> Take(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, kWait, [&] { return jobs_.size() >= count; });
        std::vector<std::string> taken;
        while (!jobs_.empty() && taken.size() < count) {
            taken.push_back(std::move(jobs_.front()));
            jobs_.pop_front();
        }
        return taken;
    }
    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return jobs_.size();
    }

  private:
    void Serve() {
        while (!stop_) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            std::string job;
            char buffer[65536];
            while (!stop_) {
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 100) == 0)
                    continue;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                job.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(client);
            {
                std::lock_guard lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            arrived_.notify_all();
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> jobs_;
};

inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// A queue that says its printer has 300 dots per inch.
inline constexpr const char* kPpd300 =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"LABEL300.PPD\"\n"
    "*Manufacturer: \"Test\"\n"
    "*Product: \"(Label 300)\"\n"
    "*ModelName: \"Label 300\"\n"
    "*ShortNickName: \"Label 300\"\n"
    "*NickName: \"Label 300\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*DefaultResolution: 300dpi\n";

// The scheduler: a cupsd child with its configuration, spool, state and logs in a folder of
// its own, listening on a loopback port and a unix socket in that folder. Its queues:
// "lab" (raw), its instance "lab/two", and "lab300" (a 300 dpi model); all print to the
// listener.
class Scheduler {
  public:
    using Args = std::vector<std::string>;

    ~Scheduler() { Stop(); }

    // Empty when the scheduler answers and its queues are set up, else what went wrong.
    std::string Start() {
        ::chmod(dir_.Path().c_str(), 0755);  // the backends run as the scheduler's user
        for (const char* sub :
             {"etc", "etc/ssl", "spool/tmp", "cache", "state", "log", "client", "home"})
            std::filesystem::create_directories(dir_ / sub);
        // Requests over 1 MB are refused, so that a test can see a document refused.
        port_ = FreeLoopbackPort();
        dir_.Write(
            "etc/cupsd.conf",
            Lines({"LogLevel debug", "Listen 127.0.0.1:" + std::to_string(port_),
                   "Listen " + Socket(), "MaxRequestSize 1m", "Browsing Off", "WebInterface No",
                   "DefaultAuthType None", "<Location />", "Order allow,deny", "Allow all",
                   "</Location>", "<Policy default>", "<Limit All>", "Order deny,allow",
                   "Allow all", "</Limit>", "</Policy>"}));
        dir_.Write(
            "etc/cups-files.conf",
            Lines({"ServerRoot " + dir_ / "etc", "RequestRoot " + dir_ / "spool",
                   "TempDir " + dir_ / "spool/tmp", "CacheDir " + dir_ / "cache",
                   "ServerKeychain " + dir_ / "etc/ssl", "StateDir " + dir_ / "state",
                   "ErrorLog " + dir_ / "log/error_log", "AccessLog " + dir_ / "log/access_log",
                   "PageLog " + dir_ / "log/page_log"}));
        if (std::string e = Spawn(); !e.empty())
            return e;
        cupsSetServer(Socket().c_str());
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!Answers()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at start\n" + LogTail();
            }
            if (std::chrono::steady_clock::now() > deadline)
                return "cupsd did not answer within the wait\n" + LogTail();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const std::string device = "socket://127.0.0.1:" + std::to_string(printer_.Port());
        const std::string ppd = dir_.Write("label300.ppd", kPpd300);
        for (const auto& [tool, args] : std::vector<std::pair<std::string, Args>>{
                 {kLpadmin, {"-p", "lab", "-E", "-v", device}},
                 // The listener has no SNMP agent, which the backend would wait for with
                 // a queue that has a model.
                 {kLpadmin, {"-p", "lab300", "-E", "-v", device + "/?snmp=false", "-P", ppd}},
                 {kLpoptions, {"-p", "lab/two", "-o", "job-priority=60"}},
             }) {
            if (std::string e = Tool(tool, args); !e.empty())
                return e;
        }
        return {};
    }

    // Runs a CUPS client tool against the scheduler; empty when it succeeded.
    std::string Tool(const std::string& tool, Args args) const {
        args.insert(args.begin(), {"-h", Socket()});
        const RunResult r = RunProgram(tool, args, "", Environment());
        if (r.status == 0)
            return {};
        return tool + " failed (" + std::to_string(r.status) + "): " + r.err + r.out + "\n" +
               LogTail();
    }

    // What a client of this scheduler runs with: its server, and client settings
    // (lpoptions) in the scheduler's folder rather than the machine's.
    std::vector<std::string> Environment() const {
        return {"CUPS_SERVER=" + Socket(), "CUPS_SERVERROOT=" + dir_ / "client",
                "HOME=" + dir_ / "home"};
    }

    std::string Socket() const { return dir_ / "cups.sock"; }
    // The loopback port it takes IPP requests on.
    int Port() const { return port_; }
    Listener& Printer() { return printer_; }
    // Stops the scheduler where it is (SIGSTOP), or lets it go on (SIGCONT).
    // Sends SIGNAL; a SIGSTOP returns once the server is stopped, so that nothing it does
    // after the call can come before it.
    void Signal(int signal) const {
        ::kill(pid_, signal);
        if (signal != SIGSTOP)
            return;
        const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
        for (int i = 0; i < 500; ++i) {
            const std::string text = ReadFile(stat);
            const std::size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() &&
                (text[close + 2] == 'T' || text[close + 2] == 't'))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string LogTail() const {
        const std::string log = ReadFile(dir_ / "log/error_log") + ReadFile(dir_ / "log/cupsd.out");
        std::size_t at = log.size();
        for (int lines = 0; lines <= 40 && at != 0 && at != std::string::npos; ++lines)
            at = log.rfind('\n', at - 1);
        if (at == std::string::npos)
            at = 0;
        return "--- cupsd log, last lines ---\n" + log.substr(at) + "\n";
    }

  private:
    std::string Spawn() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = dir_ / "log/cupsd.out";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> argv = {
            kCupsd, "-f", "-c", dir_ / "etc/cupsd.conf", "-s", dir_ / "etc/cups-files.conf"};
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        const int err =
            ::posix_spawn(&pid_, kCupsd.c_str(), &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0) {
            pid_ = -1;
            return "cannot start " + kCupsd + ": " + std::strerror(err);
        }
        return {};
    }

    static bool Answers() {
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
        if (http == nullptr)
            return false;
        ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
        httpClose(http);
        ippDelete(response);
        return response != nullptr;
    }

    void Stop() {
        cupsSetServer(nullptr);
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }

    TempDir dir_;
    Listener printer_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// One cupsd for the suite.
class CupsQueues : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const auto& tool : {kCupsd, kLpadmin, kLpoptions}) {
            if (::access(tool.c_str(), X_OK) != 0) {
                skip_ = tool + " is not installed (scripts/install-deps installs CUPS)";
                return;
            }
        }
        scheduler_ = new Scheduler;
        broken_ = scheduler_->Start();
        if (!broken_.empty() && ::geteuid() != 0)
            skip_ = "cupsd cannot run for this user:\n" + broken_;
    }
    static void TearDownTestSuite() {
        delete scheduler_;
        scheduler_ = nullptr;
    }
    void SetUp() override {
        if (!skip_.empty())
            GTEST_SKIP() << skip_;
        ASSERT_TRUE(broken_.empty()) << broken_;
    }
    void TearDown() override {
        if (scheduler_ != nullptr && broken_.empty()) {
            EXPECT_EQ(Printer().Pending(), 0u) << "the printer received a job nobody sent";
        }
    }

    static Scheduler& Cups() { return *scheduler_; }
    static Listener& Printer() { return scheduler_->Printer(); }

    static RunResult Quern(const std::vector<std::string>& args, const std::string& cwd = "") {
        return RunQuern(args, cwd, Cups().Environment());
    }

    // The next job that reaches the printer.
    static std::string NextJob() {
        std::vector<std::string> jobs = Printer().Take(1);
        if (jobs.empty()) {
            ADD_FAILURE() << "no job reached the printer\n" << Cups().LogTail();
            return {};
        }
        return jobs[0];
    }

    // Nothing reached the printer before a job sent now: jobs on one queue print in order.
    static void ExpectNothingPrinted() {
        auto printers = MakeCupsPrintSystem();
        auto sink = printers->StartJob("lab", "");
        sink->Write("after");
        sink->Finish();
        EXPECT_EQ(NextJob(), "after");
    }

    static inline Scheduler* scheduler_ = nullptr;
    static inline std::string skip_;
    static inline std::string broken_;
};

}  // namespace quern::test
