// The print service's jobs as its database keeps them: the durable queue, each job's state and
// history, the claims of the service instances that work on them, and the printers each
// instance drives. One store on SQLite (one file, one box) or PostgreSQL (several instances on
// several machines sharing one queue); both behave alike.
//
// A job is claimed by exactly one instance at a time, under a lease the instance renews while
// it lives; a printer is driven by one instance at a time, under a lease of the same kind, so
// that a printer's jobs print in the order they were accepted. When an instance dies, its
// leases run out: a job it had not yet handed to the printer goes back to the queue; a job it
// was printing is held for a person to decide (never sent again on its own).
//
// Every member may be called from any thread; the store serialises what it must. Times are
// milliseconds since the epoch (UTC), given by the caller. Errors of the database are raised
// as QuernError (Q950-Q956; Q952: the database does not answer, for now).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

enum class ServiceJobState {
    kQueued,     // accepted, waiting (claimed or not) for its printer
    kChecking,   // being built and checked before printing
    kPrinting,   // being handed to its printer
    kDone,       // every byte taken by the printer
    kFailed,     // stopped by an error (its code in `error`)
    kCancelled,  // cancelled by a client before it was printed, or while held
    kHeld,       // handed to its printer when its instance died: a person decides
};

// "queued", "checking", "printing", "done", "failed", "cancelled", "held".
std::string_view StateName(ServiceJobState state);
std::optional<ServiceJobState> StateNamed(std::string_view name);
// Done, failed and cancelled: the job changes no more.
bool IsFinal(ServiceJobState state);

// What a client asked for, checked by the service before it is stored.
struct JobOrder {
    std::string layout;   // a layout's name in the service's folder of layouts (no path)
    std::string printer;  // a printer's name in the service's settings
    std::string data;     // the data file's bytes, as the job reads them
    // The run's options as a JSON object text (data format, check, copies, records, ...): the
    // service's own; the store keeps it as it is.
    std::string options = "{}";
    // The client's Idempotency-Key; empty: none. Unique among all jobs.
    std::string idempotencyKey;
    // A digest of the request that carried the key, so that the same key with another request
    // can be told apart.
    std::string fingerprint;
    // The job this one prints again; 0: none.
    std::int64_t reprintOf = 0;
};

struct ServiceJob {
    std::int64_t id = 0;  // from 1 up, in the order jobs were accepted
    JobOrder order;
    ServiceJobState state = ServiceJobState::kQueued;
    std::int64_t labels = 0;      // labels of the job, once known
    std::int64_t labelsDone = 0;  // labels the printer has taken
    std::string findings = "[]";  // the check's findings, a JSON array text
    std::string error;            // a failed job's error, a JSON object text; empty: none
    std::string printerJobId;     // the destination's id of the job (a CUPS or IPP job), if any
    std::int64_t createdAt = 0;
    std::int64_t startedAt = 0;    // 0: not started
    std::int64_t finishedAt = 0;   // 0: not final
    std::string instance;          // the instance that holds the claim; empty: none
    std::int64_t leaseUntil = 0;   // when the claim runs out
    bool cancelRequested = false;  // a client asked to cancel the job while it printed
};

struct AddedJob {
    ServiceJob job;
    bool created = false;  // false: a job with the same idempotency key was there already
};

struct JobFilter {
    std::optional<ServiceJobState> state;
    std::optional<std::string> printer;
    std::optional<std::int64_t> createdFrom;   // createdAt >= this
    std::optional<std::int64_t> createdUntil;  // createdAt < this
    std::int64_t beforeId = 0;                 // > 0: only jobs with a smaller id (paging)
    int limit = 100;                           // newest first, at most this many
};

// What a job's end leaves in the store.
struct JobResult {
    std::int64_t labels = 0;
    std::int64_t labelsDone = 0;
    std::string findings = "[]";
    std::string error;  // for kFailed
    std::string printerJobId;
};

struct StoreTotals {
    std::map<ServiceJobState, std::int64_t> jobs;  // jobs in each state (every state listed)
    std::int64_t labelsPrinted = 0;                // labelsDone over all jobs
    // Queued jobs by printer, every one counted (printers with none left out).
    std::map<std::string, std::int64_t> queuedByPrinter;
};

class ServiceStore {
  public:
    virtual ~ServiceStore() = default;

    // Adds a queued job; with an idempotency key that a job has already, hands that job back
    // instead (created false). The job is in the database when this returns.
    virtual AddedJob Add(const JobOrder& order, std::int64_t now) = 0;
    virtual std::optional<ServiceJob> Get(std::int64_t id) = 0;
    // The jobs without their data (order.data empty; Get gives a job whole), at most 500.
    virtual std::vector<ServiceJob> List(const JobFilter& filter) = 0;

    // For INSTANCE, which drives PRINTER: takes or renews the printer's lease (none when
    // another live instance holds it) and claims the printer's oldest queued job unless one
    // of the printer's jobs is still being checked or printed (by anyone whose lease lives).
    // The claimed job stays queued, with `instance` and `leaseUntil` set. A job INSTANCE
    // claimed and has not moved on is handed out again (so one worker a printer in an
    // instance). The claims on the printer's jobs whose leases ran out are recovered first (as
    // RecoverExpired does), so that a job being checked when its instance died is again the
    // oldest of the queue. (A printer with no job queued or at work has no lease to take:
    // none is taken.)
    virtual std::optional<ServiceJob> ClaimNext(const std::string& instance,
                                                const std::string& printer, std::int64_t now,
                                                std::chrono::milliseconds lease) = 0;
    // Moves a job that INSTANCE holds to checking or printing (startedAt set on the first
    // move). False when the instance holds the claim no more (its lease ran out and the job
    // was recovered, or a client cancelled it): the instance must not go on with the job.
    // The move to printing is in the database before this returns, so that it survives a
    // crash while the printer takes the job.
    virtual bool Advance(std::int64_t id, const std::string& instance, ServiceJobState to,
                         std::int64_t now) = 0;
    // Labels known and done so far. False as for Advance, or when a cancel was asked.
    virtual bool Progress(std::int64_t id, const std::string& instance, std::int64_t labels,
                          std::int64_t labelsDone) = 0;
    // Ends a job INSTANCE holds as done, failed or cancelled and lets go of its claim.
    // False when the claim was lost.
    virtual bool Finish(std::int64_t id, const std::string& instance, ServiceJobState end,
                        const JobResult& result, std::int64_t now) = 0;
    // A client's cancel: a queued, checking or held job ends cancelled (an instance working
    // on it finds out at its next call); a printing job gets cancelRequested. Returns the job
    // as it is after; none for an unknown id.
    virtual std::optional<ServiceJob> Cancel(std::int64_t id, std::int64_t now) = 0;

    // A person's decision on a held job: it reached the printer whole (PRINTED: the job ends
    // done) or it did not (it goes back to the queue, first of its printer's jobs, to print
    // again). Returns the job as it is after; none for an unknown id; a job not held is
    // handed back unchanged.
    virtual std::optional<ServiceJob> ResolveHeld(std::int64_t id, bool printed,
                                                  std::int64_t now) = 0;

    // Renews every lease INSTANCE holds (its jobs and printers) to now + LEASE.
    virtual void Renew(const std::string& instance, std::int64_t now,
                       std::chrono::milliseconds lease) = 0;
    // Lets go of every claim and printer lease of INSTANCE at an orderly stop (its jobs not
    // yet printing go back to the queue).
    virtual void Release(const std::string& instance) = 0;
    // Recovers every lease that ran out before NOW: a job not yet printing goes back to the
    // queue, a printing job is held, and the printer is free. Returns the jobs changed.
    // RecoverExpired(INT64_MAX) at the start of the only instance of a database (SQLite)
    // recovers every claim of the runs before at once.
    virtual int RecoverExpired(std::int64_t now) = 0;

    virtual StoreTotals Totals() = 0;
};

// Opens the store a --database URL names, and brings its schema to the newest version:
//   ""                           a SQLite file, quern.sqlite3 in STATEDIR (made if missing)
//   sqlite:PATH, sqlite://PATH   a SQLite file
//   postgresql://..., postgres://...   a PostgreSQL database (libpq's connection URI)
std::unique_ptr<ServiceStore> OpenServiceStore(const std::string& url, const std::string& stateDir);

}  // namespace quern
