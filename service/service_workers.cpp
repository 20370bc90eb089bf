/*
 * Runs one thread for each printer driven here, which turns queued jobs into sent ones, and one
 * thread that keeps their leases alive. A printer's thread claims a job from the store, then
 * checks, counts and sends it, writing each state to the store before the next step begins. The
 * threads share one mutex and one condition, through which new work and shutdown interrupt their
 * sleep. Shutdown goes in a fixed order: no new claims, a grace period, breaking off, joining the
 * printers' threads, then the lease thread, and last the release of the leases.
 */
#include "service/service_workers.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/error.h"
#include "service/service_jobs.h"

namespace quern {

namespace {

using Steady = std::chrono::steady_clock;

// One line on standard error for a trouble no request can be told of.
void Report(const Message& message) {
    // The line is put together first and written by one call, so that reports of several threads
    // do not mix within a line.
    const std::string line = "quern: " + message.CodedText() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Counts the jobs being worked on while it lives.
class BusyMark {
  public:
    explicit BusyMark(std::atomic<int>& busy) : busy_(busy) { ++busy_; }
    // Runs on every way out of Process, by return or by exception, so Stop never waits for a job
    // that has ended.
    ~BusyMark() { --busy_; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

  private:
    std::atomic<int>& busy_;
};

}  // namespace

void JobTimes::Add(double seconds) {
    // Buckets are cumulative, as Prometheus expects: a job of 0.7 seconds adds one to each of the
    // seven bounds from 1 to 300. A job longer than 300 seconds shows in count_ and sum_ alone.
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < std::size(kBounds); ++i) {
        if (seconds <= kBounds[i])
            ++counts_[i];
    }
    ++count_;
    sum_ += seconds;
}

std::string JobTimes::Text() const {
    // Held for the whole text, so that buckets, sum and count belong to the same set of jobs. The
    // +Inf bucket is count_ itself, as every job falls under it.
    const std::lock_guard lock(mutex_);
    std::ostringstream out;
    out << "# HELP quern_job_seconds Time from a job's claim to its end, in this instance.\n"
        << "# TYPE quern_job_seconds histogram\n";
    for (std::size_t i = 0; i < std::size(kBounds); ++i)
        out << "quern_job_seconds_bucket{le=\"" << kBounds[i] << "\"} " << counts_[i] << "\n";
    out << "quern_job_seconds_bucket{le=\"+Inf\"} " << count_ << "\n"
        << "quern_job_seconds_sum " << sum_ << "\n"
        << "quern_job_seconds_count " << count_ << "\n";
    return out.str();
}

std::string LayoutPathOf(const ServiceSettings& settings, const std::string& layout) {
    return settings.layouts + "/" + layout + ".ini";
}

JobInput InputOf(const ServiceSettings& settings, const ServiceJob& job) {
    JobInput input;
    input.layoutPath = LayoutPathOf(settings, job.order.layout);
    input.data = job.order.data;
    input.options = OptionsOf(job.order.options);
    input.title = job.order.layout + " #" + std::to_string(job.id);
    return input;
}

ServiceWorkers::ServiceWorkers(const ServiceSettings& settings, ServiceStore& store,
                               ServiceRuns& runs, std::string instance, JobTimes& times,
                               WorkerTimes timing)
    : settings_(settings),
      store_(store),
      runs_(runs),
      instance_(std::move(instance)),
      times_(times),
      timing_(timing) {
    // Each Printer sits behind its own pointer, because its thread keeps a reference to it that
    // must not move when the vector grows. The vector does not change after this loop, so threads
    // may walk it without the mutex; woken still needs it.
    for (const ServicePrinter& p : settings.printers) {
        if (!p.DrivenHere())
            continue;  // its own site's instance prints its jobs
        auto printer = std::make_unique<Printer>();
        printer->setting = p;
        printers_.push_back(std::move(printer));
    }
}

ServiceWorkers::~ServiceWorkers() {
    // A std::thread destroyed while joinable ends the process, so the threads must be joined
    // before the members go. With no grace, jobs being sent are broken off at their next progress
    // report.
    if (!stopped_)
        Stop(std::chrono::milliseconds(0));
}

void ServiceWorkers::Start() {
    leases_ = std::thread([this] { Leases(); });
    for (auto& p : printers_)
        p->thread = std::thread([this, &printer = *p] { Work(printer); });
}

void ServiceWorkers::Wake(const std::string& printer) {
    {
        // The flag stays set until the worker's next idle sleep, so a wake that arrives while it
        // is busy is not lost: that sleep returns at once and the worker looks again. A name that
        // matches no printer here changes nothing.
        const std::lock_guard lock(mutex_);
        for (auto& p : printers_) {
            if (p->setting.name == printer)
                p->woken = true;
        }
    }
    changed_.notify_all();
}

void ServiceWorkers::StopClaiming() {
    {
        // claiming_ is atomic, yet it is set under the mutex: otherwise a worker that had just
        // tested it and was about to wait would miss the notification.
        const std::lock_guard lock(mutex_);
        claiming_ = false;
    }
    changed_.notify_all();
}

bool ServiceWorkers::Sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait,
                           bool* woken) {
    // True when woken or stopping, false when WAIT ran out. A null WOKEN leaves stopping as the
    // one reason to return early.
    return changed_.wait_for(
        lock, wait, [&] { return !claiming_ || stopped_ || (woken != nullptr && *woken); });
}

void ServiceWorkers::Stop(std::chrono::milliseconds grace) {
    StopClaiming();
    const auto until = Steady::now() + grace;
    // Polled, as nothing signals the end of a job. A grace of zero skips the loop.
    while (busy_ > 0 && Steady::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The progress callback in Process reads this, so a job being sent ends at its next report;
    // the joins below wait for that.
    breakOff_ = true;
    for (auto& p : printers_) {
        if (p->thread.joinable())
            p->thread.join();
    }
    {
        // stopped_ is set after the printers' threads have ended: until then the lease thread must
        // go on renewing their leases, and Persist must go on retrying the final states of their
        // jobs.
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    if (leases_.joinable())
        leases_.join();
    try {
        store_.Release(instance_);
    } catch (const std::exception& e) {
        Report(MessageOf(e));
    }
}

void ServiceWorkers::Work(Printer& printer) {
    while (claiming_) {
        std::optional<ServiceJob> job;
        try {
            // A held job waits for a person to say whether it printed; the printer's later
            // jobs wait with it, so that the job, printed again, keeps its place.
            JobFilter held;
            held.state = ServiceJobState::kHeld;
            held.printer = printer.setting.name;
            // One held job is enough to block the printer.
            held.limit = 1;
            if (store_.List(held).empty())
                job = store_.ClaimNext(instance_, printer.setting.name, NowMillis(), timing_.lease);
        } catch (const std::exception& e) {
            Report(MessageOf(e));
        }
        // No job means that one is held, that none is waiting, or that the store failed; each case
        // waits idleWait before looking again.
        if (!job) {
            std::unique_lock lock(mutex_);
            Sleep(lock, timing_.idleWait, &printer.woken);
            printer.woken = false;
            continue;
        }
        try {
            Process(printer, *job);
        } catch (const std::exception& e) {
            // The store could not be told how the job ended: its lease runs out, and the
            // recovery decides.
            Report(MessageOf(e));
            // With null instead of the flag, a wake cannot cut this pause short while the store is
            // in trouble.
            std::unique_lock lock(mutex_);
            Sleep(lock, timing_.idleWait, nullptr);
        }
    }
}

// Retries on QuernError alone; a call that returns false has been answered and is not repeated.
// Waits double from 100 ms up to 3 s: 0.1, 0.2, 0.4, 0.8, 1.6, then six of 3, about 21 seconds
// over 12 attempts, besides the time of the calls. CALL may run several times and must bear that.
template <typename Call>
auto ServiceWorkers::Persist(Call call) -> decltype(call()) {
    // A database that does not answer for a moment must not strand a job this instance
    // holds: its lease is renewed while the instance lives, so nobody else would take it.
    auto wait = std::chrono::milliseconds(100);
    for (int attempt = 1;; ++attempt) {
        try {
            return call();
        } catch (const QuernError& e) {
            if (attempt >= kStoreAttempts || stopped_)
                throw;
            Report(e.message());
        }
        std::this_thread::sleep_for(wait);
        wait = std::min(wait * 2, std::chrono::milliseconds(3000));
    }
}

void ServiceWorkers::Process(Printer& printer, const ServiceJob& job) {
    const BusyMark busy(busy_);
    const auto started = Steady::now();
    const JobInput input = InputOf(settings_, job);
    JobResult result;
    std::int64_t done = 0;
    const auto end = [&](ServiceJobState state, const std::optional<Message>& error) {
        if (error)
            result.error = StoredErrorText(*error);
        // The time is recorded only when Finish returns true for this instance.
        if (Persist([&] { return store_.Finish(job.id, instance_, state, result, NowMillis()); }))
            times_.Add(std::chrono::duration<double>(Steady::now() - started).count());
    };
    try {
        bool counted = false;
        if (input.options.check) {
            if (!Persist([&] {
                    return store_.Advance(job.id, instance_, ServiceJobState::kChecking,
                                          NowMillis());
                }))
                return;
            // The check also yields the number of labels, so CountLabels is skipped after it.
            // Findings end the job before a byte is sent.
            const CheckOutcome check = runs_.Check(input);
            result.labels = check.labels;
            result.findings = check.findings;
            counted = true;
            if (check.findingCount > 0)
                return end(ServiceJobState::kFailed,
                           Message("Q935", {{"count", check.findingCount}}));
        }
        if (!counted)
            result.labels = runs_.CountLabels(input);
        // The job is in the store as printing before its first byte goes.
        if (!Persist([&] {
                return store_.Advance(job.id, instance_, ServiceJobState::kPrinting, NowMillis());
            }))
            return;
        if (!Persist([&] { return store_.Progress(job.id, instance_, result.labels, 0); }))
            return end(ServiceJobState::kCancelled, Message("Q938", {{"labels", 0}}));
        auto written = Steady::now();
        const SendProgress progress = [&](std::int64_t labels) {
            // Kept before any return, so that the handlers below know how many labels went even
            // when the store was not told. Between two writes at least progressEvery passes; a
            // false from the store's Progress is handed on to the sender.
            done = labels;
            if (breakOff_)
                return false;
            const auto now = Steady::now();
            if (now - written < timing_.progressEvery)
                return true;
            written = now;
            return store_.Progress(job.id, instance_, result.labels, labels);
        };
        const SendOutcome sent = runs_.Send(input, printer.setting.destination, progress);
        result.labelsDone = sent.labels;
        result.printerJobId = sent.printerJobId;
        end(ServiceJobState::kDone, std::nullopt);
    } catch (const QuernError& e) {
        result.labelsDone = done;
        // Q938 stands for a break-off from either side. With breakOff_ set it came from the
        // shutdown and the job ends failed; without it the job ends cancelled.
        if (e.Code() == "Q938" && breakOff_)
            end(ServiceJobState::kFailed, Message("Q936", {{"labels", done}}));
        else if (e.Code() == "Q938")
            end(ServiceJobState::kCancelled, e.message());
        else
            end(ServiceJobState::kFailed, e.message());
    } catch (const std::exception& e) {
        result.labelsDone = done;
        end(ServiceJobState::kFailed, MessageOf(e));
    }
}

void ServiceWorkers::Leases() {
    auto renewed = Steady::now();
    // The clock's epoch, so recovery is normally due on the first pass, while the first renewal
    // waits renewEvery.
    auto recovered = Steady::time_point{};
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        changed_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopped_.load(); });
        if (stopped_)
            break;
        const auto now = Steady::now();
        // Released during the store's calls, so that a slow database does not hold up Wake or the
        // workers. The wake below also locks this mutex, which cannot be locked twice by one
        // thread.
        lock.unlock();
        try {
            if (now - renewed >= timing_.renewEvery) {
                store_.Renew(instance_, NowMillis(), timing_.lease);
                // Set after Renew has returned: a failed renewal is tried again on the next pass,
                // some 200 ms later, well within the 15 seconds of a default lease.
                renewed = now;
            }
            if (now - recovered >= timing_.recoverEvery) {
                if (store_.RecoverExpired(NowMillis()) > 0) {
                    // The recovery returns a count and no names, so every printer looks again.
                    const std::lock_guard wake(mutex_);
                    for (auto& p : printers_)
                        p->woken = true;
                }
                recovered = now;
            }
        } catch (const std::exception& e) {
            Report(MessageOf(e));
        }
        lock.lock();
        changed_.notify_all();
    }
}

}  // namespace quern
