/*
 * Runs initdb, pg_ctl and libpq to give a test a database cluster it can break and throw away.
 * Start prepares the folder and the cluster, tries ports until StartOnPort succeeds, and then
 * launches the watchdog; Stop and Restart work on that same folder and port, so Start must have
 * succeeded first. Failures come back as text, with an empty string for success, except in
 * NewDatabase, where the empty string is the failure. The running_ flag tells the destructor
 * whether a server is left to stop.
 */
#include "support/postgres_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/ports.h"

extern char** environ;

namespace quern::test {

namespace {

// The newest installed server's programs, or empty.
std::string ServerBin() {
    std::vector<std::string> found;
    // With an error code, a missing directory gives an empty loop instead of an exception, and
    // Start then reports that no server is installed.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (::access((entry.path() / "bin/initdb").c_str(), X_OK) == 0)
            found.push_back((entry.path() / "bin").string());
    // Length is compared before text so that numbers order by size: a path ending in 100/bin sorts
    // after 99/bin, which plain text order would reverse.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return found.empty() ? "" : found.back();
}

}  // namespace

// The watchdog is killed only after the stop, so it still covers a test process that dies during
// it. The folder goes last, when dir_ is destroyed after this body.
PostgresServer::~PostgresServer() {
    if (running_)
        Stop();
    if (watchdog_ > 0) {
        ::kill(watchdog_, SIGKILL);
        ::waitpid(watchdog_, nullptr, 0);
    }
}

void PostgresServer::StartWatchdog() {
    // A test that crashes runs no destructor: a small shell waits for the test's process to
    // end and then stops the server and removes its folder.
    std::string stop = bin_ + "/pg_ctl -D '" + (dir_ / "data") + "' -m immediate -w stop";
    if (::geteuid() == 0)
        stop = "/usr/sbin/runuser -u postgres -- " + stop;
    const std::string script = "while kill -0 " + std::to_string(::getpid()) +
                               " 2>/dev/null; do sleep 1; done; " + stop +
                               " >/dev/null 2>&1; rm -rf '" + dir_.Path() + "'";
    std::vector<std::string> argv = {"/bin/sh", "-c", script};
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The shell outlives the test's process, so it must not hold on to the test's own output: a
    // runner reading that through a pipe would wait for its end.
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    // The destructor's test for a positive pid relies on -1 here; kill() with pid -1 would signal
    // every process the user may signal.
    if (::posix_spawn(&watchdog_, "/bin/sh", &actions, nullptr, cargv.data(), environ) != 0)
        watchdog_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

RunResult PostgresServer::Program(const std::string& name,
                                  const std::vector<std::string>& args) const {
    // Both ways run in the server's folder, which the server's user can enter even where the
    // test's own working directory is closed to it.
    if (::geteuid() != 0)
        return RunProgram(bin_ + "/" + name, args, dir_.Path());
    std::vector<std::string> all = {"-u", "postgres", "--", bin_ + "/" + name};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/sbin/runuser", all, dir_.Path());
}

std::string PostgresServer::Start() {
    bin_ = ServerBin();
    if (bin_.empty())
        return "no PostgreSQL server in /usr/lib/postgresql (scripts/install-deps installs "
               "postgresql)";
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (user == nullptr)
            return "running as root and there is no postgres user";
        // mkdtemp makes the folder for its owner alone, so this must come before initdb runs as
        // postgres.
        if (::chown(dir_.Path().c_str(), user->pw_uid, user->pw_gid) != 0)
            return "cannot give " + dir_.Path() + " to the postgres user";
    }
    const RunResult init =
        Program("initdb", {"-D", dir_ / "data", "-U", "quern", "-A", "trust", "-E", "UTF8",
                           "--no-locale", "--no-sync", "--no-instructions"});
    if (init.status != 0)
        return "initdb failed: " + init.out + init.err;
    // A port found free may be taken before the server binds it: a few tries.
    std::string why;
    // Each try picks a new port on the same cluster; after three failures the last reason is
    // returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreeLoopbackPort();
        why = StartOnPort();
        if (why.empty()) {
            StartWatchdog();
            return {};
        }
    }
    return why;
}

std::string PostgresServer::StartOnPort() {
    const std::string options = "-p " + std::to_string(port_) + " -k " + dir_.Path() +
                                " -c listen_addresses=127.0.0.1 -c fsync=off"
                                " -c full_page_writes=off"
                                " -c shared_buffers=16MB -c max_connections=100";
    // -w waits up to 30 seconds until the server accepts connections, so callers can connect as
    // soon as this returns empty.
    const RunResult r = Program("pg_ctl", {"-D", dir_ / "data", "-l", dir_ / "server.log", "-w",
                                           "-t", "30", "-o", options, "start"});
    if (r.status != 0)
        return "pg_ctl start failed: " + r.out + r.err + ReadFile(dir_ / "server.log");
    running_ = true;
    return {};
}

std::string PostgresServer::Stop() {
    const RunResult r =
        Program("pg_ctl", {"-D", dir_ / "data", "-m", "immediate", "-w", "-t", "30", "stop"});
    if (r.status != 0)
        return "pg_ctl stop failed: " + r.out + r.err;
    // Reached only on success: after a failed stop the flag stays true and the destructor tries
    // once more.
    running_ = false;
    return {};
}

std::string PostgresServer::Restart() {
    // No other port is tried, since URLs already handed out contain this one. The watchdog from
    // Start is still waiting and needs no second launch.
    return StartOnPort();
}

std::string PostgresServer::Url(const std::string& database) const {
    return "postgresql://quern@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::NewDatabase() {
    // The counter rises even when the creation fails, so a name is not used twice: db1, then db2.
    const std::string name = "db" + std::to_string(++databases_);
    const std::string why = Run("postgres", "CREATE DATABASE " + name);
    return why.empty() ? Url(name) : "";
}

std::string PostgresServer::Run(const std::string& database, const std::string& sql) const {
    // Each call has its own connection, closed on every return path. The messages below belong to
    // libpq objects and are copied into the returned string before those are freed.
    const std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(Url(database).c_str()),
                                                          PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return PQerrorMessage(conn.get());
    const std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(conn.get(), sql.c_str()),
                                                                PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return PQresultErrorMessage(result.get());
    return {};
}

}  // namespace quern::test
