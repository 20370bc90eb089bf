/*
 * Gives the job store transactions and reads on a PostgreSQL server over a small pool of libpq
 * connections. A call borrows a connection, runs its function on a session bound to it, and hands
 * it back when the scope ends, whatever the outcome. The session turns a server's failure into a
 * private exception, for a lost connection or a transaction to repeat, or into a QuernError; Write
 * and Read catch the private ones and either run again or raise Q952. The idle list and the count
 * of open connections are shared between threads under one mutex.
 */
#include "service/store/postgres_database.h"

#include <libpq-fe.h>

#include <cstdint>
#include <memory>

#include "platform/error.h"

namespace quern {

namespace {

// Types of the parameters (pg_type's oids).
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;
constexpr Oid kBytea = 17;
// This type and the two below are recognised in results but not sent as parameters: whole numbers
// go out as int8.
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kBool = 16;

// The server's answer raised when the transaction should run again from its start: it was
// undone to break a deadlock, or could not be serialised.
struct RunAgain {};
// The connection broke (the server went away).
struct ConnectionLost {
    std::string reason;
};

// libpq ends its messages with a newline, which would break up the text they are placed in.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A whole number of the binary form of results: big-endian, SIZE bytes.
std::string BigEndianNumber(const char* value, int size) {
    // SIZE must be 1 to 8, as a size of 0 would shift by the full 64 bits. The cast to unsigned
    // char keeps a byte such as 0xFE from filling the higher bits with ones.
    std::uint64_t bits = 0;
    for (int i = 0; i < size; ++i)
        bits = (bits << 8) | static_cast<unsigned char>(value[i]);
    // Sign-extended from its width.
    const int shift = 64 - 8 * size;
    // The value's top bit is moved to bit 63 and back, which copies the sign down. For the two
    // bytes FF FE the shift is 48 and the result is -2; a bool's single byte 01 gives 1.
    const auto n = static_cast<std::int64_t>(bits << shift) >> shift;
    return std::to_string(n);
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A statement whose outcome does not matter (ROLLBACK after a failure).
void Exec(PGconn* conn, const char* sql) {
    Result(PQexec(conn, sql)).reset();
}

}  // namespace

std::string PostgresDisplayUrl(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url.substr(0, url.find('?')));
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find('?'));
    const std::size_t slash = rest.find('/');
    // The last '@' before the first slash ends the user part, so a password that itself holds an
    // '@' is dropped whole: u:p@q@host gives u@host.
    const std::size_t at = rest.substr(0, slash).rfind('@');
    std::string out(url.substr(0, scheme + 3));
    if (at != std::string_view::npos) {
        const std::string_view user = rest.substr(0, at);
        out += std::string(user.substr(0, user.find(':'))) + "@";
        rest = rest.substr(at + 1);
    }
    return out + std::string(rest);
}

// Borrows its connection from a Lease in the same scope and does not close it. Its errors carry
// the database's display form, never the URL itself.
class PostgresDatabase::Session : public SqlSession {
  public:
    Session(PostgresDatabase& db, pg_conn* conn) : db_(db), conn_(conn) {}

    SqlRows Run(std::string_view sql, const std::vector<SqlParam>& params) override {
        std::vector<Oid> types;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        // Sized before the loop, because values keeps pointers into these strings: a vector that
        // grew would move them and leave the pointers dangling.
        std::vector<std::string> numbers(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlParam& p = params[i];
            switch (p.kind) {
                case SqlParam::Kind::kNull:
                    // Type 0 lets the server infer the type from the statement, and a null pointer
                    // is libpq's form of NULL.
                    types.push_back(0);
                    values.push_back(nullptr);
                    lengths.push_back(0);
                    formats.push_back(0);
                    break;
                case SqlParam::Kind::kInt:
                    // Sent as decimal text but typed int8, which spares a byte-order conversion.
                    // libpq ignores the length of a parameter in text format.
                    numbers[i] = std::to_string(p.number);
                    types.push_back(kInt8);
                    values.push_back(numbers[i].c_str());
                    lengths.push_back(0);
                    formats.push_back(0);
                    break;
                case SqlParam::Kind::kText:
                    types.push_back(kText);
                    values.push_back(p.bytes.c_str());
                    lengths.push_back(0);
                    formats.push_back(0);
                    break;
                case SqlParam::Kind::kBytes:
                    types.push_back(kBytea);
                    values.push_back(p.bytes.data());
                    // Format 1 is binary: the length counts here, and zero bytes inside the value
                    // are kept.
                    lengths.push_back(static_cast<int>(p.bytes.size()));
                    formats.push_back(1);
                    break;
            }
        }
        // Copied because libpq needs a terminated string, which a string_view does not promise.
        // The last argument of the call, 1, asks for binary results.
        const std::string text(sql);
        Result result(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()),
                                   types.data(), values.data(), lengths.data(), formats.data(), 1));
        Check(result.get());
        SqlRows rows;
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        rows.reserve(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // Asked first, because PQgetvalue gives an empty string for a NULL too, and the
                // two must stay apart.
                if (PQgetisnull(result.get(), r, c)) {
                    row.emplace_back();
                    continue;
                }
                // Results come in binary form: bytes as they are, numbers big-endian.
                const char* value = PQgetvalue(result.get(), r, c);
                const int length = PQgetlength(result.get(), r, c);
                const Oid type = PQftype(result.get(), c);
                if (type == kInt8 || type == kInt4 || type == kInt2 || type == kBool)
                    row.emplace_back(BigEndianNumber(value, length));
                else
                    row.emplace_back(std::string(value, static_cast<std::size_t>(length)));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void Script(std::string_view sql) override {
        // PQexec takes several statements separated by semicolons, which PQexecParams in Run
        // refuses; it takes no parameters and returns the result of the last statement.
        const std::string text(sql);
        Result result(PQexec(conn_, text.c_str()));
        Check(result.get());
    }

  private:
    void Check(PGresult* result) const {
        // libpq may return no result at all, for instance when memory runs out or nothing could be
        // sent; that counts as a fatal error.
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const std::string reason =
            Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
        // Tested before the SQLSTATE, as an error that libpq raises itself for a broken connection
        // carries none. Write and Read decide whether such a call can run again.
        if (PQstatus(conn_) == CONNECTION_BAD)
            throw ConnectionLost{reason};
        const char* field = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string state = field ? field : "";
        // These two states leave this class as RunAgain, without a message, because Write can cure
        // them by repeating the whole transaction.
        if (state == "40P01" || state == "40001")
            throw RunAgain{};
        // Time-outs, and a server shutting down or starting: it does not answer (now).
        if (state == "57014" || state == "55P03" || state.rfind("57P", 0) == 0 ||
            state.rfind("08", 0) == 0)
            throw QuernError("Q952", {{"database", db_.display_}, {"reason", reason}});
        throw QuernError("Q951", {{"database", db_.display_}, {"reason", reason}});
    }

    PostgresDatabase& db_;
    pg_conn* conn_;
};

// A connection taken from the pool for one call, given back at its end.
struct PostgresDatabase::Lease {
    PostgresDatabase& db;
    pg_conn* conn;
    // Also runs on the continue of a retry, so the old connection is back or closed before the
    // next Acquire, and a call holds no more than one at a time.
    ~Lease() { db.Give(conn); }
};

PostgresDatabase::PostgresDatabase(std::string url, int poolSize)
    : url_(std::move(url)), display_(PostgresDisplayUrl(url_)), poolSize_(poolSize) {
    char* error = nullptr;
    // Parsed before connecting, so that a malformed URL is told apart (Q954) from a server that
    // does not answer (Q952).
    PQconninfoOption* options = PQconninfoParse(url_.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        throw QuernError("Q954", {{"url", display_}});
    }
    PQconninfoFree(options);
    pg_conn* first = Connect();
    // Counted before Give, which takes one off again if it has to close the connection.
    ++open_;
    Give(first);
}

PostgresDatabase::~PostgresDatabase() {
    // Closes the idle connections alone, so no Read or Write may still be running.
    for (pg_conn* conn : idle_)
        PQfinish(conn);
}

std::string_view PostgresDatabase::MigrationLock() const {
    // One key for the store's migrations, whatever else uses advisory locks in the database.
    return "SELECT pg_advisory_xact_lock(7152043391650331)";
}

pg_conn* PostgresDatabase::Connect() {
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    // The defaults first: settings of the URL (the expanded dbname) come later and win.
    const char* keywords[] = {
        "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
        "keepalives_count", "application_name", "dbname",          nullptr};
    // With keepalives after 30 idle seconds, every 10 seconds and 3 misses allowed, a vanished
    // server is noticed after about a minute on a quiet connection.
    const char* values[] = {timeout.c_str(), "1", "30", "10", "3", "quern", url_.c_str(), nullptr};
    pg_conn* conn = PQconnectdbParams(keywords, values, 1);
    if (conn == nullptr)
        throw QuernError("Q952",
                         {{"database", display_}, {"reason", Message("svc-reason-out-of-memory")}});
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the connection together with its message.
        const std::string reason = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw QuernError("Q952", {{"database", display_}, {"reason", reason}});
    }
    // The server's notices (a table there already, a shutdown) are no news for the user: what
    // matters comes back as an error.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // Sent as one string, so a single answer covers all three settings, and a connection on which
    // any of them failed is not used. Text parameters are then read as UTF-8, whatever the
    // server's default.
    const std::string settings = "SET statement_timeout = " + std::to_string(kStatementTimeoutMs) +
                                 "; SET idle_in_transaction_session_timeout = " +
                                 std::to_string(kIdleInTransactionTimeoutMs) +
                                 "; SET client_encoding = 'UTF8'";
    Result result(PQexec(conn, settings.c_str()));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        const std::string reason = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw QuernError("Q952", {{"database", display_}, {"reason", reason}});
    }
    return conn;
}

pg_conn* PostgresDatabase::Acquire(bool& reused) {
    std::unique_lock lock(mutex_);
    // The wait lets go of the mutex, so Give can bring a connection back meanwhile. It ends when
    // one is idle or when the pool has room for another.
    if (!freed_.wait_for(lock, kConnectionWait,
                         [&] { return !idle_.empty() || open_ < poolSize_; }))
        throw QuernError("Q952",
                         {{"database", display_}, {"reason", Message("svc-reason-no-connection")}});
    if (!idle_.empty()) {
        pg_conn* conn = idle_.back();
        idle_.pop_back();
        // Tells the caller that the server may have dropped this connection while it lay idle,
        // which makes a failure on it worth another run.
        reused = true;
        return conn;
    }
    // The place is taken before the mutex is let go: connecting may last seconds, and other
    // threads must neither wait for it nor open more than poolSize_ in the meantime.
    ++open_;
    lock.unlock();
    try {
        reused = false;
        return Connect();
    } catch (...) {
        // The place is given back and one waiter woken, or the pool would shrink by one with each
        // failed connection.
        lock.lock();
        --open_;
        freed_.notify_one();
        throw;
    }
}

void PostgresDatabase::Give(pg_conn* conn) {
    const std::lock_guard lock(mutex_);
    // Kept only when healthy and outside a transaction. One left inside a transaction is closed,
    // which makes the server undo the work, so the next borrower never inherits it.
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE) {
        idle_.push_back(conn);
    } else {
        PQfinish(conn);
        --open_;
    }
    // Needed in both cases: a waiter can use either the idle connection or the place that was
    // freed.
    freed_.notify_one();
}

void PostgresDatabase::DropIdle() {
    const std::lock_guard lock(mutex_);
    for (pg_conn* conn : idle_)
        PQfinish(conn);
    // Lowered by the number closed, so that new connections may take their places. The caller's
    // own broken connection is not in idle_; its Lease closes it.
    open_ -= static_cast<int>(idle_.size());
    idle_.clear();
}

void PostgresDatabase::Write(const std::function<void(SqlSession&)>& fn) {
    // Runs again when the server undid the transaction (a deadlock), or when a connection
    // from the pool turns out broken at BEGIN (the server restarted since): nothing of the
    // transaction had reached the server then.
    constexpr int kRuns = 8;
    // FN starts over on each run, so whatever it gathers outside the database must be reset at its
    // beginning.
    for (int run = 1;; ++run) {
        bool reused = false;
        Lease lease{*this, Acquire(reused)};
        Session session(*this, lease.conn);
        try {
            session.Script("BEGIN");
        } catch (const ConnectionLost& lost) {
            // A new connection that fails at BEGIN means the server is away now, so the call gives
            // up at once. A pooled one may merely be stale: the other idle ones are dropped as
            // well and the call runs again.
            if (reused && run < kRuns) {
                DropIdle();
                continue;
            }
            throw QuernError("Q952", {{"database", display_}, {"reason", lost.reason}});
        }
        try {
            fn(session);
            session.Script("COMMIT");
            return;
        } catch (const RunAgain&) {
            // Brings the connection out of the failed transaction, so that the Lease returns it to
            // the pool instead of closing it.
            Exec(lease.conn, "ROLLBACK");
            if (run < kRuns)
                continue;
            throw QuernError("Q952",
                             {{"database", display_}, {"reason", Message("svc-reason-deadlock")}});
        } catch (const ConnectionLost& lost) {
            // Not run again: if the connection broke during COMMIT, the server may already have
            // applied the transaction, and a second run could do the work twice.
            throw QuernError("Q952", {{"database", display_}, {"reason", lost.reason}});
        } catch (...) {
            // Covers whatever FN itself raises, as well as errors of its statements: the
            // transaction is undone and the exception passes on unchanged.
            Exec(lease.conn, "ROLLBACK");
            throw;
        }
    }
}

void PostgresDatabase::Read(const std::function<void(SqlSession&)>& fn) {
    // Reads change nothing: a read on a connection the server dropped runs again on a new one.
    for (int run = 1;; ++run) {
        bool reused = false;
        Lease lease{*this, Acquire(reused)};
        Session session(*this, lease.conn);
        try {
            // No BEGIN here, so each statement is its own transaction, and two statements of one
            // FN may see different states of the database.
            fn(session);
            return;
        } catch (const ConnectionLost& lost) {
            // One repeat at most, and only for a pooled connection. FN may have delivered part of
            // its rows before the break, so it must start its result afresh.
            if (reused && run < 2) {
                DropIdle();
                continue;
            }
            throw QuernError("Q952", {{"database", display_}, {"reason", lost.reason}});
        } catch (const RunAgain&) {
            // Unlike in Write, a deadlock or serialisation failure is not retried here but
            // reported at once.
            throw QuernError("Q952",
                             {{"database", display_}, {"reason", Message("svc-reason-deadlock")}});
        }
    }
}

}  // namespace quern
