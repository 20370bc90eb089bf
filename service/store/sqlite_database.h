// The job store's database in one SQLite file: write-ahead log, a busy timeout, one
// connection that a mutex guards, and transactions that take the write lock at their start
// (BEGIN IMMEDIATE), so that a claim reads and writes with no other writer between.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "service/store/sql_database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quern {

class SqliteDatabase : public SqlDatabase {
  public:
    // How long a statement waits for another connection's write lock (another process on
    // the same file) before it gives up with Q952.
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens (makes) the file PATH; Q950 when it cannot.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::string_view Kind() const override { return "sqlite"; }
    std::string_view LockRows() const override { return ""; }
    std::string_view MigrationLock() const override { return ""; }
    void Write(const std::function<void(SqlSession&)>& fn) override;
    void Read(const std::function<void(SqlSession&)>& fn) override;

  private:
    class Session;

    [[noreturn]] void Fail(int rc) const;
    sqlite3_stmt* Prepared(std::string_view sql);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;                               // one caller of the connection at a time
    std::map<std::string, sqlite3_stmt*> prepared_;  // statements by their text
};

}  // namespace quern
