// A private PostgreSQL server for a test, from Debian's postgresql package: initdb and pg_ctl
// in a temporary folder, listening on a free loopback port (and on a unix socket in that
// folder), trust authentication, made for speed (no fsync, small buffers) but keeping every
// commit through a crash of the server (its log is written at each commit). Stopped (as a
// crash would: pg_ctl stop -m immediate) and removed with the object, or, when the test's
// process ends without its destructors (a crash), by a watchdog shell soon after.
//
// initdb refuses to run as root: under root the server runs as the `postgres` user (runuser),
// the folder given to it; otherwise as the current user.
//
//   PostgresServer server;
//   ASSERT_EQ(server.Start(), "");
//   const std::string url = server.NewDatabase();   // postgresql://quern@127.0.0.1:PORT/dbN
//   ...
//   ASSERT_EQ(server.Stop(), "");      // an outage: the server is gone
//   ASSERT_EQ(server.Restart(), "");   // back on the same port, with the same data
#pragma once

#include <sys/types.h>

#include <string>

#include "support/run.h"

namespace quern::test {

class PostgresServer {
  public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster and starts the server. Empty when it answers, else why not.
    std::string Start();
    // Stops the server at once (its clients see the connection drop); empty, or why not.
    std::string Stop();
    // Starts the stopped server again on the same port; empty, or why not.
    std::string Restart();

    int Port() const { return port_; }
    // The URL of DATABASE on this server (the cluster's superuser, quern).
    std::string Url(const std::string& database = "postgres") const;
    // Makes a fresh empty database and returns its URL.
    std::string NewDatabase();
    // Runs SQL (statements without results) in DATABASE: empty, or the server's error.
    std::string Run(const std::string& database, const std::string& sql) const;

  private:
    // Runs one of the package's programs as the server's user.
    RunResult Program(const std::string& name, const std::vector<std::string>& args) const;
    std::string StartOnPort();
    void StartWatchdog();

    TempDir dir_;
    std::string bin_;
    int port_ = 0;
    bool running_ = false;
    int databases_ = 0;
    pid_t watchdog_ = -1;
};

}  // namespace quern::test
