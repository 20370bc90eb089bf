/*
 * Keeps the job queue in SQL. The rules of claims and states sit in the WHERE clauses, so a
 * worker's call learns from the rows returned whether it still had the right to act. A worker's
 * path is ClaimNext, Advance, Progress and Finish, with Renew alongside; Cancel, ResolveHeld and
 * RecoverExpired change the same rows from outside that path. A claim is the pair `instance` and
 * `lease_until`, and clearing it shuts the former holder out. A function passed to Write may run
 * more than once, so it sets its results afresh.
 */
#include "service/store/sql_service_store.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/error.h"
#include "platform/text/codepage.h"
#include "service/store/store_migrations.h"

namespace quern {

namespace {

// Every column of a job, in the order ToJob reads them.
constexpr std::string_view kColumns =
    "id, layout, printer, data, options, idempotency_key, fingerprint, reprint_of, state, "
    "labels, labels_done, findings, error, printer_job_id, created_at, started_at, "
    "finished_at, instance, lease_until, cancel_requested";
// The same without the data (lists).
constexpr std::string_view kListColumns =
    "id, layout, printer, NULL, options, idempotency_key, fingerprint, reprint_of, state, "
    "labels, labels_done, findings, error, printer_job_id, created_at, started_at, "
    "finished_at, instance, lease_until, cancel_requested";
// The states in which a job may be claimed by an instance.
constexpr std::string_view kWorkStates = "('queued', 'checking', 'printing')";

std::string Select(std::string_view columns, std::string_view rest) {
    return "SELECT " + std::string(columns) + " FROM jobs " + std::string(rest);
}

// NULL, text that does not start with a number and a number too large for 64 bits give 0, which
// for fields such as reprintOf and startedAt means none.
std::int64_t Number(const std::optional<std::string>& value) {
    std::int64_t n = 0;
    if (value)
        std::from_chars(value->data(), value->data() + value->size(), n);
    return n;
}

std::string Bytes(const std::optional<std::string>& value) {
    return value.value_or("");
}

// Reads by position: indexes 0 to 19 follow kColumns, and kListColumns keeps a NULL in place 3 so
// that they hold for lists too. A new column goes into both lists and here at the same place. ROW
// must have all 20 values.
ServiceJob ToJob(const SqlRow& row) {
    ServiceJob job;
    job.id = Number(row[0]);
    job.order.layout = Bytes(row[1]);
    job.order.printer = Bytes(row[2]);
    job.order.data = Bytes(row[3]);
    job.order.options = Bytes(row[4]);
    job.order.idempotencyKey = Bytes(row[5]);
    job.order.fingerprint = Bytes(row[6]);
    job.order.reprintOf = Number(row[7]);
    job.state = StateNamed(Bytes(row[8])).value_or(ServiceJobState::kQueued);
    job.labels = Number(row[9]);
    job.labelsDone = Number(row[10]);
    job.findings = Bytes(row[11]);
    job.error = Bytes(row[12]);
    job.printerJobId = Bytes(row[13]);
    job.createdAt = Number(row[14]);
    job.startedAt = Number(row[15]);
    job.finishedAt = Number(row[16]);
    job.instance = Bytes(row[17]);
    job.leaseUntil = Number(row[18]);
    job.cancelRequested = Number(row[19]) != 0;
    return job;
}

std::optional<ServiceJob> FirstJob(const SqlRows& rows) {
    if (rows.empty())
        return std::nullopt;
    return ToJob(rows.front());
}

// A text the store keeps as text: UTF-8 without NUL, so that both databases take it alike.
SqlParam Text(const char* field, std::string_view value) {
    // Plain ASCII is settled here without asking IsUtf8BeyondAscii. NUL is looked for separately,
    // since it would pass as ASCII.
    const bool ascii = std::all_of(value.begin(), value.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (value.find('\0') != std::string_view::npos || (!ascii && !IsUtf8BeyondAscii(value)))
        throw QuernError("Q955", {{"field", field}});
    return SqlParam::Text(value);
}

SqlParam State(ServiceJobState state) {
    return SqlParam::Text(StateName(state));
}

// The first moment at which the lease no longer holds: with now 1000 and a lease of 30000 ms it is
// 31000, so the claim lives at 30999 and has run out at 31000.
std::int64_t Until(std::int64_t now, std::chrono::milliseconds lease) {
    return now + static_cast<std::int64_t>(lease.count());
}

}  // namespace

// Takes ownership of DATABASE. Migrating here means that no other method meets an old schema; when
// it raises, no store comes into being.
SqlServiceStore::SqlServiceStore(std::unique_ptr<SqlDatabase> database, std::string display)
    : database_(std::move(database)), display_(std::move(display)) {
    Migrate();
}

// Runs in one transaction, so a failing step also undoes the steps before it and their rows in
// schema_version. With 2 as the highest version stored and migrations 1 to 3 known, only 3 runs.
void SqlServiceStore::Migrate() {
    database_->Write([&](SqlSession& s) {
        // Taken before the version is read, so that two openers do not both see the old version
        // and run the same step.
        if (!database_->MigrationLock().empty())
            s.Run(database_->MigrationLock());
        s.Script(
            "CREATE TABLE IF NOT EXISTS schema_version (version bigint PRIMARY KEY, "
            "applied_at bigint NOT NULL)");
        const std::int64_t current =
            Number(s.Run("SELECT COALESCE(MAX(version), 0) FROM schema_version").at(0).at(0));
        if (current > NewestStoreVersion())
            throw QuernError("Q953", {{"database", display_},
                                      {"version", static_cast<long long>(current)},
                                      {"known", NewestStoreVersion()}});
        const bool sqlite = database_->Kind() == "sqlite";
        for (const StoreMigration& m : StoreMigrations()) {
            if (m.version <= current)
                continue;
            s.Script(sqlite ? m.sqlite : m.postgresql);
            s.Run(
                "INSERT INTO schema_version (version, applied_at) VALUES ($1, "
                "$2)",
                {SqlParam::Int(m.version),
                 SqlParam::Int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count())});
        }
    });
}

AddedJob SqlServiceStore::Add(const JobOrder& order, std::int64_t now) {
    // Built before the transaction, so that a refused text raises with no write begun. An empty
    // key becomes NULL because a unique column takes many NULLs, while two empty strings would
    // collide and the second job would be taken for the first.
    const std::vector<SqlParam> params = {
        Text("layout", order.layout),
        Text("printer", order.printer),
        SqlParam::Bytes(order.data),
        Text("options", order.options),
        order.idempotencyKey.empty() ? SqlParam::Null() : SqlParam::Bytes(order.idempotencyKey),
        SqlParam::Bytes(order.fingerprint),
        SqlParam::Int(order.reprintOf),
        SqlParam::Int(now)};
    AddedJob added;
    database_->Write([&](SqlSession& s) {
        // The insert itself tests the key, so two requests carrying one key at the same moment
        // cannot both add a job: the later one gets no id back and goes on to read the job already
        // there.
        const SqlRows inserted = s.Run(
            "INSERT INTO jobs (layout, printer, data, options, idempotency_key, fingerprint, "
            "reprint_of, state, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, 'queued', $8) "
            "ON CONFLICT (idempotency_key) DO NOTHING RETURNING id",
            params);
        if (!inserted.empty()) {
            added.created = true;
            // Put together from ORDER without reading the row back. Fields not set here keep their
            // defaults, which must agree with what the schema gives the columns the insert leaves
            // out.
            added.job = ServiceJob{};
            added.job.id = Number(inserted[0][0]);
            added.job.order = order;
            added.job.createdAt = now;
            return;
        }
        added.created = false;
        // The job found brings its stored fingerprint, by which the caller can tell a repeated
        // request from a different one under the same key.
        added.job = ToJob(s.Run(Select(kColumns, "WHERE idempotency_key = $1"),
                                {SqlParam::Bytes(order.idempotencyKey)})
                              .at(0));
    });
    return added;
}

std::optional<ServiceJob> SqlServiceStore::Get(std::int64_t id) {
    std::optional<ServiceJob> job;
    database_->Read([&](SqlSession& s) {
        job = FirstJob(s.Run(Select(kColumns, "WHERE id = $1"), {SqlParam::Int(id)}));
    });
    return job;
}

// Builds the WHERE clause from the filters that are set. With a state and a beforeId the statement
// ends in WHERE state = $1 AND id < $2 ORDER BY id DESC LIMIT $3. Paging by id keeps the pages
// steady while new jobs arrive.
std::vector<ServiceJob> SqlServiceStore::List(const JobFilter& filter) {
    std::string where;
    std::vector<SqlParam> params;
    // The value is pushed first, so that params.size() is the number of its placeholder. COLUMN
    // and OP go into the SQL as they are and must be literals.
    auto condition = [&](std::string_view column, std::string_view op, SqlParam value) {
        params.push_back(std::move(value));
        where += where.empty() ? "WHERE " : " AND ";
        where += std::string(column) + " " + std::string(op) + " $" + std::to_string(params.size());
    };
    if (filter.state)
        condition("state", "=", State(*filter.state));
    if (filter.printer)
        condition("printer", "=", Text("printer", *filter.printer));
    if (filter.createdFrom)
        condition("created_at", ">=", SqlParam::Int(*filter.createdFrom));
    if (filter.createdUntil)
        condition("created_at", "<", SqlParam::Int(*filter.createdUntil));
    if (filter.beforeId > 0)
        condition("id", "<", SqlParam::Int(filter.beforeId));
    // Zero or less means the default: 0 gives 100, 50 stays 50, and a value above kMaxList is cut
    // to it.
    const int limit = filter.limit <= 0 ? 100 : std::min(filter.limit, kMaxList);
    std::vector<SqlParam> with = params;
    with.push_back(SqlParam::Int(limit));
    std::vector<ServiceJob> jobs;
    database_->Read([&](SqlSession& s) {
        jobs.clear();
        for (const SqlRow& row : s.Run(Select(kListColumns, where + " ORDER BY id DESC LIMIT $" +
                                                                std::to_string(params.size() + 1)),
                                       with))
            jobs.push_back(ToJob(row));
    });
    return jobs;
}

std::optional<ServiceJob> SqlServiceStore::ClaimNext(const std::string& instance,
                                                     const std::string& printer, std::int64_t now,
                                                     std::chrono::milliseconds lease) {
    const SqlParam who = Text("instance", instance);
    // The printer's name as a parameter, not a piece of SQL as in List.
    const SqlParam where = Text("printer", printer);
    const SqlParam until = SqlParam::Int(Until(now, lease));
    const SqlParam at = SqlParam::Int(now);
    const std::string lock(database_->LockRows());
    // A printer with no job to do is the common case of a worker's loop: a read, no write.
    bool work = false;
    database_->Read([&](SqlSession& s) {
        work = !s.Run("SELECT id FROM jobs WHERE printer = $1 AND state IN " +
                          std::string(kWorkStates) + " LIMIT 1",
                      {where})
                    .empty();
    });
    // The answer may be out of date at once, which does no harm: the transaction below judges the
    // jobs again, and a job added too late for this read is found at the next call.
    if (!work)
        return std::nullopt;
    std::optional<ServiceJob> claimed;
    database_->Write([&](SqlSession& s) {
        claimed.reset();
        // The printer's lease: taken when free or run out, renewed when ours. Its row stays
        // locked to the end of the transaction, so that one claim of the printer runs at a
        // time.
        if (s.Run("INSERT INTO printer_leases (printer, instance, lease_until) VALUES ($1, $2, "
                  "$3) ON CONFLICT (printer) DO UPDATE SET instance = excluded.instance, "
                  "lease_until = excluded.lease_until WHERE printer_leases.instance = "
                  "excluded.instance OR printer_leases.lease_until <= $4 RETURNING printer",
                  {where, who, until, at})
                .empty())
            return;
        // The printer's jobs whose claims ran out first: one that was being checked is the
        // oldest of the queue again, before any later job is claimed.
        s.Run(
            "UPDATE jobs SET state = CASE WHEN state = 'printing' THEN 'held' ELSE 'queued' "
            "END, instance = '', lease_until = 0 WHERE id IN (SELECT id FROM jobs WHERE "
            "printer = $1 AND state IN " +
                std::string(kWorkStates) + " AND instance <> '' AND lease_until <= $2 ORDER BY id" +
                lock + ")",
            {where, at});
        // One job of the printer at a time: the one already claimed, when it is ours and has
        // not started, is handed out again.
        const SqlRows busy =
            s.Run(Select("id, instance, state", "WHERE printer = $1 AND state IN " +
                                                    std::string(kWorkStates) +
                                                    " AND instance <> '' ORDER BY id LIMIT 1"),
                  {where});
        // Claims that ran out were cleared just above, so a row here has a live claim. Held jobs
        // are not in kWorkStates and do not stop the printer's queue.
        if (!busy.empty()) {
            // Ours and still queued means that the claim was never followed by Advance: the same
            // job is handed out with a fresh lease. A job being checked or printed, or claimed by
            // another instance, gives none.
            if (Bytes(busy[0][1]) == instance && Bytes(busy[0][2]) == "queued")
                claimed =
                    FirstJob(s.Run("UPDATE jobs SET lease_until = $2 WHERE id = $1 "
                                   "RETURNING " +
                                       std::string(kColumns),
                                   {SqlParam::Int(Number(busy[0][0])), until}));
            // Returning commits, so the printer's lease and the recovered claims stay even when no
            // job is handed out.
            return;
        }
        // queue_rank goes before id, so a job put back by ResolveHeld overtakes older ones: job 4
        // with rank 0 and job 9 with rank -1 give 9 first. The outer conditions repeat the inner
        // ones, so that only a row still queued and unclaimed is taken. With no such job the
        // subquery is NULL and nothing matches.
        claimed = FirstJob(
            s.Run("UPDATE jobs SET instance = $2, lease_until = $3 WHERE id = (SELECT id FROM "
                  "jobs WHERE printer = $1 AND state = 'queued' AND instance = '' ORDER BY "
                  "queue_rank, id LIMIT 1" +
                      lock + ") AND state = 'queued' AND instance = '' RETURNING " +
                      std::string(kColumns),
                  {where, who, until}));
    });
    return claimed;
}

// Tests and moves in one UPDATE, so nothing comes between the two. The lease must still live: with
// lease_until 31000 a move at 30999 succeeds, and one at 31000 returns false even if nobody has
// recovered the job yet. Repeating a move also returns false, as the target is not among its own
// source states.
bool SqlServiceStore::Advance(std::int64_t id, const std::string& instance, ServiceJobState to,
                              std::int64_t now) {
    std::string from;
    if (to == ServiceJobState::kChecking)
        from = "('queued')";
    else if (to == ServiceJobState::kPrinting)
        from = "('queued', 'checking')";
    else
        throw QuernError("Q956", {{"job", static_cast<long long>(id)}, {"state", StateName(to)}});
    bool moved = false;
    database_->Write([&](SqlSession& s) {
        // started_at is kept once set, so a job recovered from checking and claimed again still
        // shows its first start.
        moved =
            !s.Run(
                  "UPDATE jobs SET state = $3, started_at = CASE WHEN started_at = 0 THEN "
                  "$4 ELSE started_at END WHERE id = $1 AND instance = $2 AND lease_until "
                  "> $4 AND state IN " +
                      from + " RETURNING id",
                  {SqlParam::Int(id), Text("instance", instance), State(to), SqlParam::Int(now)})
                 .empty();
    });
    return moved;
}

// Matches on the holder and the state, not on the lease's time: an instance can go on reporting
// until a recovery or a cancel clears `instance`. The counts are stored even when a cancel was
// asked.
bool SqlServiceStore::Progress(std::int64_t id, const std::string& instance, std::int64_t labels,
                               std::int64_t labelsDone) {
    bool goOn = false;
    database_->Write([&](SqlSession& s) {
        const SqlRows rows = s.Run(
            "UPDATE jobs SET labels = $3, labels_done = $4 WHERE id = $1 AND instance = "
            "$2 AND state IN " +
                std::string(kWorkStates) + " RETURNING cancel_requested",
            {SqlParam::Int(id), Text("instance", instance), SqlParam::Int(labels),
             SqlParam::Int(labelsDone)});
        // No row means that the claim is gone, a 1 that a client asked to cancel. Both give false,
        // so the result alone does not tell them apart.
        goOn = !rows.empty() && Number(rows[0][0]) == 0;
    });
    return goOn;
}

// Like Progress it does not test the lease's time, so a late worker can still record its result
// while no recovery has taken the job. The claim is cleared in the same statement, so a second
// call returns false. The printer's lease is left as it is.
bool SqlServiceStore::Finish(std::int64_t id, const std::string& instance, ServiceJobState end,
                             const JobResult& result, std::int64_t now) {
    if (!IsFinal(end))
        throw QuernError("Q956", {{"job", static_cast<long long>(id)}, {"state", StateName(end)}});
    // Built ahead of the transaction: when a text is refused with Q955, the job stays as it was,
    // still claimed.
    const std::vector<SqlParam> params = {SqlParam::Int(id),
                                          Text("instance", instance),
                                          State(end),
                                          SqlParam::Int(result.labels),
                                          SqlParam::Int(result.labelsDone),
                                          Text("findings", result.findings),
                                          Text("error", result.error),
                                          Text("printer_job_id", result.printerJobId),
                                          SqlParam::Int(now)};
    bool finished = false;
    database_->Write([&](SqlSession& s) {
        finished =
            !s.Run(
                  "UPDATE jobs SET state = $3, labels = $4, labels_done = $5, findings = $6, "
                  "error = $7, printer_job_id = $8, finished_at = $9, instance = '', "
                  "lease_until = 0 WHERE id = $1 AND instance = $2 AND state IN " +
                      std::string(kWorkStates) + " RETURNING id",
                  params)
                 .empty();
    });
    return finished;
}

std::optional<ServiceJob> SqlServiceStore::Cancel(std::int64_t id, std::int64_t now) {
    std::optional<ServiceJob> job;
    database_->Write([&](SqlSession& s) {
        // A printing job is the printer's already: its instance is asked to stop.
        constexpr std::string_view printing = "WHEN state = 'printing' THEN ";
        // Each CASE reads the row as it was before the update, so the new state does not sway the
        // later ones. A printing job changes only in cancel_requested. A checking job cancelled at
        // 5000 gets finished_at 5000 and loses its claim, so its worker's next Advance, Progress
        // or Finish matches no row.
        job = FirstJob(s.Run(
            "UPDATE jobs SET state = CASE " + std::string(printing) +
                "state ELSE 'cancelled' END, cancel_requested = CASE " + std::string(printing) +
                "1 ELSE cancel_requested END, finished_at = CASE " + std::string(printing) +
                "finished_at ELSE $2 END, instance = CASE " + std::string(printing) +
                "instance ELSE '' END, lease_until = CASE " + std::string(printing) +
                "lease_until ELSE 0 END WHERE id = $1 AND state IN ('queued', 'checking', "
                "'printing', 'held') RETURNING " +
                std::string(kColumns),
            {SqlParam::Int(id), SqlParam::Int(now)}));
        // Nothing was changed: either the job is final already and is handed back as it is, or the
        // id is unknown and this read finds none too.
        if (!job)
            job = FirstJob(s.Run(Select(kColumns, "WHERE id = $1"), {SqlParam::Int(id)}));
    });
    return job;
}

// Both updates ask for state 'held', so a second decision on the same job changes nothing, and the
// read at the end shows what the first one left.
std::optional<ServiceJob> SqlServiceStore::ResolveHeld(std::int64_t id, bool printed,
                                                       std::int64_t now) {
    std::optional<ServiceJob> job;
    database_->Write([&](SqlSession& s) {
        // Printed counts all the job's labels as taken. Otherwise the new rank is one below the
        // lowest among the printer's jobs, ended ones included: ranks 0, 0 and -1 give -2, so of
        // two jobs put back the one resolved last prints first. started_at returns to 0 for
        // Advance to set afresh.
        if (printed)
            s.Run(
                "UPDATE jobs SET state = 'done', labels_done = labels, finished_at = $2 WHERE "
                "id = $1 AND state = 'held'",
                {SqlParam::Int(id), SqlParam::Int(now)});
        else
            // To print again, first of its printer's jobs; unless a client asked to cancel it
            // while it printed: then it ends cancelled.
            s.Run(
                "UPDATE jobs SET state = CASE WHEN cancel_requested <> 0 THEN 'cancelled' "
                "ELSE 'queued' END, finished_at = CASE WHEN cancel_requested <> 0 THEN $2 "
                "ELSE 0 END, queue_rank = (SELECT MIN(o.queue_rank) FROM jobs o WHERE "
                "o.printer = jobs.printer) - 1, labels_done = 0, started_at = 0 WHERE id = "
                "$1 AND state = 'held'",
                {SqlParam::Int(id), SqlParam::Int(now)});
        job = FirstJob(s.Run(Select(kColumns, "WHERE id = $1"), {SqlParam::Int(id)}));
    });
    return job;
}

// Finds its rows by INSTANCE alone. A late call therefore revives a claim that nobody has
// recovered yet, while a recovered one no longer carries the name and stays lost.
void SqlServiceStore::Renew(const std::string& instance, std::int64_t now,
                            std::chrono::milliseconds lease) {
    const SqlParam who = Text("instance", instance);
    const SqlParam until = SqlParam::Int(Until(now, lease));
    const std::string lock(database_->LockRows());
    // Printers before jobs, each in one order, as ClaimNext locks them.
    database_->Write([&](SqlSession& s) {
        s.Run(
            "UPDATE printer_leases SET lease_until = $2 WHERE printer IN (SELECT printer FROM "
            "printer_leases WHERE instance = $1 ORDER BY printer" +
                lock + ")",
            {who, until});
    });
    // A transaction of its own, so the locks on printer rows are let go before job rows are
    // locked. Locking in id order lets concurrent transactions wait for one another instead of
    // deadlocking.
    database_->Write([&](SqlSession& s) {
        s.Run(
            "UPDATE jobs SET lease_until = $2 WHERE id IN (SELECT id FROM jobs WHERE "
            "instance = $1 AND state IN " +
                std::string(kWorkStates) + " ORDER BY id" + lock + ")",
            {who, until});
    });
}

// Does at once what would otherwise wait for the leases to run out. A printing job is held, not
// queued, since part of it may have reached the printer and would be printed twice. One
// transaction covers both tables, so the printer is not seen free while its jobs still carry the
// old claims.
void SqlServiceStore::Release(const std::string& instance) {
    const SqlParam who = Text("instance", instance);
    const std::string lock(database_->LockRows());
    database_->Write([&](SqlSession& s) {
        s.Run(
            "DELETE FROM printer_leases WHERE printer IN (SELECT printer FROM printer_leases "
            "WHERE instance = $1 ORDER BY printer" +
                lock + ")",
            {who});
        s.Run(
            "UPDATE jobs SET state = CASE WHEN state = 'printing' THEN 'held' ELSE 'queued' "
            "END, instance = '', lease_until = 0 WHERE id IN (SELECT id FROM jobs WHERE "
            "instance = $1 AND state IN " +
                std::string(kWorkStates) + " ORDER BY id" + lock + ")",
            {who});
    });
}

// A cleared claim leaves lease_until at 0, which is below NOW as well; the test on `instance`
// keeps such jobs out of the update and the count. A job sent back to the queue keeps its id and
// queue_rank, and so its old place.
int SqlServiceStore::RecoverExpired(std::int64_t now) {
    const SqlParam at = SqlParam::Int(now);
    const std::string lock(database_->LockRows());
    int changed = 0;
    database_->Write([&](SqlSession& s) {
        changed = static_cast<int>(
            s.Run("UPDATE jobs SET state = CASE WHEN state = 'printing' THEN 'held' ELSE "
                  "'queued' END, instance = '', lease_until = 0 WHERE id IN (SELECT id FROM "
                  "jobs WHERE state IN " +
                      std::string(kWorkStates) +
                      " AND instance <> '' AND lease_until <= $1 ORDER BY id" + lock +
                      ") RETURNING id",
                  {at})
                .size());
    });
    // Runs after the jobs are committed. ClaimNext locks the printer's row first and its jobs
    // after; holding job locks while waiting for printer rows could deadlock with it. These leases
    // are not part of the count returned.
    database_->Write([&](SqlSession& s) {
        s.Run(
            "DELETE FROM printer_leases WHERE printer IN (SELECT printer FROM printer_leases "
            "WHERE lease_until <= $1 ORDER BY printer" +
                lock + ")",
            {at});
    });
    return changed;
}

// States start at 0 because GROUP BY gives no row for a state without jobs. Rows (done, 3, 120)
// and (queued, 2, 0) give 3 done, 2 queued and 120 labels printed.
StoreTotals SqlServiceStore::Totals() {
    StoreTotals totals;
    database_->Read([&](SqlSession& s) {
        totals = StoreTotals{};
        for (ServiceJobState state :
             {ServiceJobState::kQueued, ServiceJobState::kChecking, ServiceJobState::kPrinting,
              ServiceJobState::kDone, ServiceJobState::kFailed, ServiceJobState::kCancelled,
              ServiceJobState::kHeld})
            totals.jobs[state] = 0;
        // The cast is there because PostgreSQL sums bigint as numeric. A state name that
        // StateNamed does not know is left out of `jobs`, yet its labels still count.
        for (const SqlRow& row : s.Run("SELECT state, COUNT(*), CAST(COALESCE(SUM(labels_done), "
                                       "0) AS bigint) FROM jobs GROUP BY state")) {
            if (const auto state = StateNamed(Bytes(row[0])))
                totals.jobs[*state] = Number(row[1]);
            totals.labelsPrinted += Number(row[2]);
        }
        // Read runs each statement on its own, so a job added between the two can be counted here
        // and not in jobs[kQueued].
        for (const SqlRow& row : s.Run("SELECT printer, COUNT(*) FROM jobs WHERE state = "
                                       "'queued' GROUP BY printer"))
            totals.queuedByPrinter[Bytes(row[0])] = Number(row[1]);
    });
    return totals;
}

}  // namespace quern
