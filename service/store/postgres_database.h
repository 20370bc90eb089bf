// The job store's database on a PostgreSQL server that several instances share, through
// libpq: a bounded pool of connections, each with a connect time-out, TCP keepalives and a
// statement time-out; a connection the server dropped is made again on the next call, and a
// call while the server does not answer raises Q952.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "service/store/sql_database.h"

struct pg_conn;

namespace quern {

class PostgresDatabase : public SqlDatabase {
  public:
    // At most this many connections at once for one store (the service's printer workers,
    // its lease thread and its HTTP requests share them); a call waits at most
    // kConnectionWait for one to be free.
    static constexpr int kPoolSize = 8;
    static constexpr std::chrono::seconds kConnectionWait{30};
    // Defaults the URL may override: seconds to connect; and, set on every connection,
    // milliseconds a statement may run, and may sit idle inside a transaction.
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kStatementTimeoutMs = 30000;
    static constexpr int kIdleInTransactionTimeoutMs = 60000;

    // Checks URL (Q954) and opens a first connection (Q952 when the server does not answer).
    explicit PostgresDatabase(std::string url, int poolSize = kPoolSize);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    // The URL as messages show it: without a password or the query's settings.
    const std::string& Display() const { return display_; }

    std::string_view Kind() const override { return "postgresql"; }
    std::string_view LockRows() const override { return " FOR UPDATE"; }
    std::string_view MigrationLock() const override;
    void Write(const std::function<void(SqlSession&)>& fn) override;
    void Read(const std::function<void(SqlSession&)>& fn) override;

  private:
    class Session;
    struct Lease;

    pg_conn* Connect();
    pg_conn* Acquire(bool& reused);
    void Give(pg_conn* conn);
    // Closes every idle connection (after one of them turned out dropped by the server).
    void DropIdle();

    std::string url_;
    std::string display_;
    int poolSize_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<pg_conn*> idle_;  // open connections no call uses
    int open_ = 0;                // connections open, idle or in use
};

// URL without its password and query (postgresql://user@host:port/db).
std::string PostgresDisplayUrl(std::string_view url);

}  // namespace quern
