// The service's workers: one thread a printer that claims the printer's jobs in order, checks
// them when asked and sends them; and one that renews this instance's leases and recovers
// those of instances that died.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/service_runs.h"
#include "service/service_settings.h"
#include "service/store/service_store.h"

namespace quern {

// Time a job took from its start to its end, for /metrics: a histogram of this instance's.
class JobTimes {
  public:
    static constexpr double kBounds[] = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 300};
    void Add(double seconds);
    // The Prometheus text of the histogram quern_job_seconds.
    std::string Text() const;

  private:
    mutable std::mutex mutex_;
    std::int64_t counts_[std::size(kBounds)] = {};
    std::int64_t count_ = 0;
    double sum_ = 0;
};

struct WorkerTimes {
    std::chrono::milliseconds lease{15000};        // a claim lives this long unrenewed
    std::chrono::milliseconds renewEvery{3000};    // and is renewed this often
    std::chrono::milliseconds recoverEvery{5000};  // leases of dead instances looked for
    std::chrono::milliseconds idleWait{500};       // a worker without jobs looks again after
    std::chrono::milliseconds progressEvery{250};  // labels done written at most this often
};

// The layouts' folder and the printers, as the workers find a job's layout and destination.
std::string LayoutPathOf(const ServiceSettings& settings, const std::string& layout);
JobInput InputOf(const ServiceSettings& settings, const ServiceJob& job);

class ServiceWorkers {
  public:
    ServiceWorkers(const ServiceSettings& settings, ServiceStore& store, ServiceRuns& runs,
                   std::string instance, JobTimes& times, WorkerTimes timing = {});
    ~ServiceWorkers();
    ServiceWorkers(const ServiceWorkers&) = delete;
    ServiceWorkers& operator=(const ServiceWorkers&) = delete;

    void Start();
    // A job was queued for PRINTER (or released): its worker looks at once.
    void Wake(const std::string& printer);
    // Takes no new job; the jobs being worked on go on.
    void StopClaiming();
    // Jobs being checked or printed now.
    int Busy() const { return busy_; }
    // Waits until no job is being worked on, at most GRACE; then breaks off the jobs still
    // printing (they end failed, Q936) and joins every thread. Then lets go of the leases.
    void Stop(std::chrono::milliseconds grace);

  private:
    struct Printer {
        ServicePrinter setting;
        std::thread thread;
        bool woken = false;  // under mutex_
    };

    void Work(Printer& printer);
    void Process(Printer& printer, const ServiceJob& job);
    void Leases();
    // CALL, a call of the store about a job this instance holds, tried again for a while when
    // the database does not answer.
    template <typename Call>
    auto Persist(Call call) -> decltype(call());
    static constexpr int kStoreAttempts = 12;
    // Waits on the condition up to WAIT, or until woken or stopping; under LOCK.
    bool Sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait, bool* woken);

    const ServiceSettings& settings_;
    ServiceStore& store_;
    ServiceRuns& runs_;
    std::string instance_;
    JobTimes& times_;
    WorkerTimes timing_;
    std::vector<std::unique_ptr<Printer>> printers_;
    std::thread leases_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> claiming_{true};
    std::atomic<bool> breakOff_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> busy_{0};
};

}  // namespace quern
