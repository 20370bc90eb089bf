/*
 * Runs the store's SQL on one SQLite connection. Write and Read take the mutex, make a Session on
 * the stack and hand it to the caller's function. The session looks up or prepares each statement,
 * binds its parameters, steps it to the end and copies the rows out as strings. A statement that
 * fails goes through Fail, which turns SQLite's result code into a QuernError; inside Write that
 * exception also undoes the transaction.
 */
#include "service/store/sqlite_database.h"

#include <sqlite3.h>

#include "platform/error.h"

namespace quern {

namespace {

// The statements are written with PostgreSQL's $1, $2, ...; SQLite reads ?1, ?2, ... alike.
std::string NumberedParameters(std::string_view sql) {
    std::string out(sql);
    // Only a '$' before a digit changes, so "id = $12" becomes "id = ?12". Testing i + 1 against
    // the size keeps the look-ahead inside the text and lets an empty one pass.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9')
            out[i] = '?';
    return out;
}

}  // namespace

class SqliteDatabase::Session : public SqlSession {
  public:
    explicit Session(SqliteDatabase& db) : db_(db) {}

    SqlRows Run(std::string_view sql, const std::vector<SqlParam>& params) override {
        sqlite3_stmt* stmt = db_.Prepared(sql);
        // The statement is reset for its next run whatever happens here.
        struct Reset {
            sqlite3_stmt* stmt;
            // Runs during a throw as well. Clearing the bindings matters because SQLITE_STATIC
            // binds the caller's bytes without a copy, and the cached statement outlives them.
            ~Reset() {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
        } reset{stmt};
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlParam& p = params[i];
            const int n = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            switch (p.kind) {
                case SqlParam::Kind::kNull:
                    rc = sqlite3_bind_null(stmt, n);
                    break;
                case SqlParam::Kind::kInt:
                    rc = sqlite3_bind_int64(stmt, n, p.number);
                    break;
                case SqlParam::Kind::kText:
                    rc = sqlite3_bind_text64(stmt, n, p.bytes.data(), p.bytes.size(), SQLITE_STATIC,
                                             SQLITE_UTF8);
                    break;
                case SqlParam::Kind::kBytes:
                    rc =
                        sqlite3_bind_blob64(stmt, n, p.bytes.data(), p.bytes.size(), SQLITE_STATIC);
                    break;
            }
            if (rc != SQLITE_OK)
                db_.Fail(rc);
        }
        SqlRows rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                db_.Fail(rc);
            SqlRow row;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                // The type is asked before the value is read, since SQLite leaves it undefined
                // after a conversion. NULL becomes a default-made element, unlike an empty value.
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                // A number comes as its decimal text.
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                // The size is asked after the blob call, which may convert: the integer 42 is then
                // two bytes, "42". A zero-length blob comes back as a null pointer and is kept as
                // an empty string.
                const int size = sqlite3_column_bytes(stmt, c);
                row.emplace_back(bytes ? std::string(bytes, static_cast<std::size_t>(size))
                                       : std::string());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void Script(std::string_view sql) override {
        const std::string text(sql);
        const int rc = sqlite3_exec(db_.db_, text.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            db_.Fail(rc);
    }

  private:
    SqliteDatabase& db_;
};

SqliteDatabase::SqliteDatabase(const std::string& path) : path_(path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. Its message is copied
        // before the close frees it, and the close is needed here because a constructor that
        // throws gets no destructor call.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw QuernError("Q950", {{"database", path}, {"reason", reason}});
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The write-ahead log lets readers go on while one writes; every commit reaches the disk
    // before it returns (FULL), so that an accepted job outlives a power cut too.
    char* error = nullptr;
    if (sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr,
                     &error) != SQLITE_OK) {
        const std::string reason = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw QuernError("Q950", {{"database", path}, {"reason", reason}});
    }
}

SqliteDatabase::~SqliteDatabase() {
    // Statements go first: sqlite3_close_v2 keeps a connection alive while any of them is left.
    for (auto& [sql, stmt] : prepared_)
        sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

// Call it right after the failing call, while the connection still holds that error's message. The
// low byte of an extended code is the plain one: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
// SQLITE_BUSY.
void SqliteDatabase::Fail(int rc) const {
    const std::string reason = sqlite3_errmsg(db_);
    // Another connection kept the write lock beyond the busy timeout.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw QuernError("Q952", {{"database", path_}, {"reason", reason}});
    throw QuernError("Q951", {{"database", path_}, {"reason", reason}});
}

sqlite3_stmt* SqliteDatabase::Prepared(std::string_view sql) {
    std::string text = NumberedParameters(sql);
    if (auto found = prepared_.find(text); found != prepared_.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    // Stored only once prepared, and kept until the destructor, so values belong in parameters:
    // each distinct text adds an entry.
    prepared_.emplace(std::move(text), stmt);
    return stmt;
}

void SqliteDatabase::Write(const std::function<void(SqlSession&)>& fn) {
    const std::lock_guard lock(mutex_);
    Session session(*this);
    // Stands outside the try because a BEGIN that fails leaves nothing to roll back. A COMMIT that
    // fails does, so it is inside.
    session.Script("BEGIN IMMEDIATE");
    try {
        fn(session);
        session.Script("COMMIT");
    } catch (...) {
        // Called directly with its result ignored: Script would throw and replace the first error,
        // and SQLite may already have rolled back by itself.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteDatabase::Read(const std::function<void(SqlSession&)>& fn) {
    const std::lock_guard lock(mutex_);
    Session session(*this);
    // No transaction surrounds fn, so two statements in it may see different states if another
    // process commits between them. The mutex is not recursive: fn must not call Read or Write on
    // this database.
    fn(session);
}

}  // namespace quern
