// The few things the job store asks of a database, so that one implementation of the store's
// rules serves SQLite and PostgreSQL alike: statements with numbered parameters ($1, $2, ...),
// rows of values, and transactions that write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

// A statement's parameter: a whole number, a text (UTF-8, no NUL), a byte string or NULL.
struct SqlParam {
    enum class Kind { kNull, kInt, kText, kBytes };
    Kind kind = Kind::kNull;
    std::int64_t number = 0;
    std::string bytes;  // the text or the byte string

    static SqlParam Int(std::int64_t n) { return {Kind::kInt, n, {}}; }
    static SqlParam Text(std::string_view t) { return {Kind::kText, 0, std::string(t)}; }
    static SqlParam Bytes(std::string_view b) { return {Kind::kBytes, 0, std::string(b)}; }
    static SqlParam Null() { return {}; }
};

// A row's values in the order the statement names them: a number as its decimal text, a text
// or a byte string as its bytes, NULL as none.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

class SqlSession {
  public:
    virtual ~SqlSession() = default;
    // One statement; its rows (none for a statement that gives none).
    virtual SqlRows Run(std::string_view sql, const std::vector<SqlParam>& params = {}) = 0;
    // Statements without parameters, one after another (a migration).
    virtual void Script(std::string_view sql) = 0;
};

class SqlDatabase {
  public:
    virtual ~SqlDatabase() = default;
    // "sqlite" or "postgresql".
    virtual std::string_view Kind() const = 0;
    // The clause that locks the rows a SELECT reads until the transaction ends (PostgreSQL),
    // or nothing where a writing transaction locks the whole database (SQLite).
    virtual std::string_view LockRows() const = 0;
    // The statement that keeps other openers out while one migrates (within the transaction),
    // or nothing where the writing transaction does that already.
    virtual std::string_view MigrationLock() const = 0;
    // Runs FN in one transaction that writes, and commits it; nothing of it stays when FN
    // raises. FN may be run again from the start when the database undid it to break a
    // deadlock between concurrent transactions, so it must not keep state between runs.
    virtual void Write(const std::function<void(SqlSession&)>& fn) = 0;
    // Runs FN's statements, each on its own (reads).
    virtual void Read(const std::function<void(SqlSession&)>& fn) = 0;
};

}  // namespace quern
