// The job store's rules written once, over a SqlDatabase: what SQLite and PostgreSQL run is
// the same statements, with the database's own row locks where it has them.
#pragma once

#include <memory>
#include <string>

#include "service/store/service_store.h"
#include "service/store/sql_database.h"

namespace quern {

class SqlServiceStore : public ServiceStore {
  public:
    // Lists give at most this many jobs, whatever the filter asks.
    static constexpr int kMaxList = 500;

    // Brings the database's schema to the newest version this program knows, in one
    // transaction (Q953 when the database is newer). DISPLAY names the database in messages
    // (without a password).
    SqlServiceStore(std::unique_ptr<SqlDatabase> database, std::string display);

    AddedJob Add(const JobOrder& order, std::int64_t now) override;
    std::optional<ServiceJob> Get(std::int64_t id) override;
    std::vector<ServiceJob> List(const JobFilter& filter) override;
    std::optional<ServiceJob> ClaimNext(const std::string& instance, const std::string& printer,
                                        std::int64_t now, std::chrono::milliseconds lease) override;
    bool Advance(std::int64_t id, const std::string& instance, ServiceJobState to,
                 std::int64_t now) override;
    bool Progress(std::int64_t id, const std::string& instance, std::int64_t labels,
                  std::int64_t labelsDone) override;
    bool Finish(std::int64_t id, const std::string& instance, ServiceJobState end,
                const JobResult& result, std::int64_t now) override;
    std::optional<ServiceJob> Cancel(std::int64_t id, std::int64_t now) override;
    std::optional<ServiceJob> ResolveHeld(std::int64_t id, bool printed, std::int64_t now) override;
    void Renew(const std::string& instance, std::int64_t now,
               std::chrono::milliseconds lease) override;
    void Release(const std::string& instance) override;
    int RecoverExpired(std::int64_t now) override;
    StoreTotals Totals() override;

  private:
    void Migrate();

    std::unique_ptr<SqlDatabase> database_;
    std::string display_;
};

}  // namespace quern
