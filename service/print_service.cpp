#include "service/print_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <thread>

#include "platform/error.h"
#include "service/service_api.h"
#include "service/service_jobs.h"
#include "service/service_workers.h"
#include "service/store/service_store.h"
#include "virtual_printer/http_server.h"

namespace quern {

namespace {

// Connections of the API: per client address, and in all.
constexpr int kConnectionsPerAddress = 32;
constexpr int kMaxConnections = 128;
// A request, header and body, must arrive within this time.
constexpr std::chrono::seconds kRequestTime{60};

bool IsSqlite(const std::string& database) {
    return database.empty() || database.starts_with("sqlite:");
}

std::string DefaultInstance() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::strcpy(host, "localhost");
    return std::string(host) + "-" + std::to_string(::getpid());
}

// The state folder, made when missing, and the SQLite file's lock, held by this process
// while it lives: one service a database file, whose claims at start are all of a run that
// ended. LOCK is FOLDER/lock for the default database, else the file's name and ".lock".
class SqliteLock {
  public:
    SqliteLock(const std::string& folder, const std::string& lock) {
        std::error_code ec;
        // The jobs' data is the clients' own: the folder is the service's user's alone.
        if (std::filesystem::create_directories(folder, ec))
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
        if (ec)
            throw QuernError("Q201", {{"file", folder}, {"reason", ec.message()}});
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw QuernError("Q201", {{"file", lock}, {"reason", std::strerror(errno)}});
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw QuernError("Q918", {{"folder", folder}});
        }
    }
    ~SqliteLock() { ::close(fd_); }
    SqliteLock(const SqliteLock&) = delete;
    SqliteLock& operator=(const SqliteLock&) = delete;

  private:
    int fd_ = -1;
};

// The folder and lock file of the SQLite database of SETTINGS.
std::pair<std::string, std::string> LockOf(const ServiceSettings& settings) {
    const std::string& url = settings.database;
    if (url.empty())
        return {settings.stateDir, settings.stateDir + "/lock"};
    const std::string path = url.substr(url.starts_with("sqlite://") ? 9 : 7);
    const std::filesystem::path file(path);
    return {file.has_parent_path() ? file.parent_path().string() : ".", path + ".lock"};
}

// SIGINT and SIGTERM as a file to poll: blocked in every thread (they are all started after
// this), so that a job being sent is not broken off by the signal itself.
int StopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    if (const int err = ::pthread_sigmask(SIG_BLOCK, &stop, nullptr); err != 0)
        throw QuernError("Q902", {{"call", "pthread_sigmask"}, {"reason", std::strerror(err)}});
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    const int fd = ::signalfd(-1, &stop, SFD_CLOEXEC);
    if (fd < 0)
        throw QuernError("Q902", {{"call", "signalfd"}, {"reason", std::strerror(errno)}});
    return fd;
}

void WaitForSignal(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) > 0)
            break;
        if (errno != EINTR)
            throw QuernError("Q902", {{"call", "poll"}, {"reason", std::strerror(errno)}});
    }
    signalfd_siginfo info{};
    [[maybe_unused]] const ssize_t n = ::read(fd, &info, sizeof info);
}

bool SignalWithin(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

void Say(const Message& message) {
    std::cerr << "quern: " << message.CodedText() << std::endl;
}

}  // namespace

void RunService(const ServiceSettings& settings, ServiceRuns& runs) {
    const int signals = StopSignals();
    std::unique_ptr<int, void (*)(int*)> closer(new int(signals), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    const bool sqlite = IsSqlite(settings.database);
    std::optional<SqliteLock> lock;
    if (sqlite) {
        const auto [folder, file] = LockOf(settings);
        lock.emplace(folder, file);
    }
    const std::unique_ptr<ServiceStore> store =
        OpenServiceStore(settings.database, settings.stateDir);
    const std::string instance = settings.instance.empty() ? DefaultInstance() : settings.instance;
    if (sqlite) {
        // One instance a folder: every claim in the store is of a run that ended.
        store->RecoverExpired(std::numeric_limits<std::int64_t>::max() / 2);
    } else {
        store->RecoverExpired(NowMillis());
    }

    JobTimes times;
    ServiceWorkers workers(settings, *store, runs, instance, times);
    WebViewLimits limits;
    limits.headerTime = kRequestTime;
    limits.connectionsPerAddress = kConnectionsPerAddress;
    limits.maxConnections = kMaxConnections;
    limits.maxRequestBytes = static_cast<std::size_t>(settings.maxBody) + (std::size_t{64} << 10);
    HttpServer server(settings.listen.host, settings.listen.port, limits);
    ServiceApi api(ServiceParts{settings, *store, runs, workers, times, instance,
                                sqlite ? "sqlite" : "postgresql"});
    api.Install(server);
    workers.Start();
    std::thread serving([&server] { server.Serve(); });
    const std::string host = settings.listen.host.find(':') != std::string::npos
                                 ? "[" + settings.listen.host + "]"
                                 : settings.listen.host;
    Say(Message("Q910", {{"address", "http://" + host + ":" + std::to_string(server.Port())}}));

    WaitForSignal(signals);
    server.Shutdown();
    serving.join();
    workers.StopClaiming();
    if (workers.Busy() > 0) {
        Say(Message("Q919", {{"count", workers.Busy()},
                             {"seconds", static_cast<long long>(kStopGrace.count() / 1000)}}));
    }
    // A second signal breaks the jobs still printing off at once.
    const auto until = std::chrono::steady_clock::now() + kStopGrace;
    while (workers.Busy() > 0 && std::chrono::steady_clock::now() < until) {
        if (SignalWithin(signals, std::chrono::milliseconds(50)))
            break;
    }
    workers.Stop(std::chrono::milliseconds(0));
}

int ServeMain(int argc, char** argv, ServiceRuns& runs) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << ServeUsageText();
            return 0;
        }
    }
    ServiceSettings settings;
    try {
        settings = ReadServiceSettings(args, std::getenv("QUERN_TOKEN"));
    } catch (const QuernError& e) {
        std::cerr << "quern: " << e.message().CodedText() << "\n";
        return 2;
    }
    RunService(settings, runs);
    return 0;
}

}  // namespace quern
