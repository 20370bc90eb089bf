#include "app/direct_run.h"

#include <algorithm>
#include <memory>

#include "app/job_runner.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/printsystem.h"
#include "printers/destination.h"
#include "printers/ipp.h"

namespace quern {

namespace {

// One member of a pool: a printer reached directly, or a print queue.
struct Member {
    std::string name;
    std::optional<Destination> direct;
};

Member MemberOf(const std::string& name) {
    Member m{name, std::nullopt};
    if (LooksLikeDestination(name)) {
        ParsedDestination parsed = ParseDestination(name);
        if (!parsed.destination)
            throw QuernError(parsed.mistake);
        m.direct = std::move(parsed.destination);
    }
    return m;
}

// The conditions of a printer that is not ready, for a message.
std::string NotReadyText(const std::string& name, const PrinterStatus& status) {
    std::string text = Tr("印表機未就緒 ") + name + ": " + status.state;
    for (const PrinterCondition& c : status.conditions) {
        if (ConditionStopsPrinting(c.keyword))
            text += ", " + c.keyword;
    }
    return text;
}

// The member's status, when it has a way to tell; raises when asking fails.
std::optional<PrinterStatus> StatusOf(const Member& m, const DirectOptions& options) {
    if (m.direct)
        return QueryStatus(*m.direct, options);
    return QueueStatus(m.name, options);
}

// The job on its way to one member.
struct Started {
    std::unique_ptr<JobSink> sink;
    DirectJob* direct = nullptr;  // the sink, when the member is reached directly
};

Started Start(const Member& m, const DirectOptions& options, PrintSystem* queues,
              const std::string& title) {
    Started s;
    if (m.direct) {
        std::unique_ptr<DirectJob> job = StartDirectJob(*m.direct, options);
        s.direct = job.get();
        s.sink = std::move(job);
    } else {
        if (queues == nullptr)
            ThrowPrinterNotFound(m.name, {});
        s.sink = queues->StartJob(m.name, title);
    }
    return s;
}

// The message of an error that stopped the job: an error of the job itself (a record that
// cannot be built) says too that part of the job had reached the printer. A printer's own
// error says so already, and names it.
std::string WithWhatWasSent(const std::string& message, const Member& m, const Started& s) {
    if (s.direct == nullptr || s.direct->BytesDelivered() == 0 ||
        message.find(m.name) != std::string::npos)
        return message;
    return message + " (" + m.name + Tr(", 已送出 ") + std::to_string(s.direct->BytesDelivered()) +
           Tr(" 位元組, 工作不完整") + ")";
}

// Raises StatusError when the member says it is not ready. A printer that cannot say is
// tried, unless READYONLY (--require-ready): then nothing goes to it. Where the status only
// helps to choose, a printer that is slow to answer it is not waited for long.
void RefuseUnready(const Member& m, const DirectOptions& options, bool readyOnly) {
    DirectOptions asking = options;
    if (!readyOnly)
        asking.timeout = std::min(options.timeout, kStatusPatience);
    std::optional<PrinterStatus> status;
    try {
        status = StatusOf(m, asking);
    } catch (const QuernError&) {
        if (readyOnly)
            throw;
    }
    if (readyOnly && !status)
        throw QuernError(Tr("無法得知印表機狀態 ") + m.name);
    if (status && !status->Ready())
        throw StatusError(NotReadyText(m.name, *status), kExitNotReady);
}

int WaitForEnd(const Member& m, Started& s, const DirectRequest& request,
               const DirectOptions& options) {
    const auto deadline = std::chrono::steady_clock::now() + *request.wait;
    JobEnd end = JobEnd::kCompleted;
    if (s.direct != nullptr)
        end = s.direct->Wait(deadline);
    else if (s.sink->JobId() > 0)
        end = WaitForQueueJob(m.name, s.sink->JobId(), deadline, options);
    switch (end) {
        case JobEnd::kCompleted:
            return 0;
        case JobEnd::kAborted:
        case JobEnd::kCancelled:
            throw StatusError(Tr("工作未完成 ") + m.name + ": " +
                                  Tr(end == JobEnd::kAborted ? "已中止" : "已取消"),
                              kExitJobFailed);
        case JobEnd::kTimedOut:
            break;
    }
    throw StatusError(
        Tr("等待工作完成逾時 ") + m.name + " (" + SecondsText(*request.wait) + Tr(" 秒)"),
        kExitWaitTimedOut);
}

}  // namespace

int RunOnDestinations(JobRunner& job, const DirectRequest& request,
                      const std::vector<std::string>& destinations, PrintSystem* queues,
                      std::ostream& out) {
    std::vector<Member> members;
    members.reserve(destinations.size());
    for (const std::string& name : destinations)
        members.push_back(MemberOf(name));
    DirectOptions options;
    options.timeout = request.timeout;
    options.title = job.title;
    const bool pool = members.size() > 1;
    std::vector<std::string> failures;
    std::size_t notReady = 0;
    for (const Member& m : members) {
        Started started;
        try {
            // In a pool, a raw port or line printer daemon that does not answer is passed over
            // at once, before its SNMP agent is asked; queues and IPP printers are asked first.
            const bool connectFirst =
                pool && m.direct &&
                (m.direct->scheme == Scheme::kSocket || m.direct->scheme == Scheme::kLpd);
            if (connectFirst)
                started = Start(m, options, queues, job.title);
            if (pool || request.requireReady)
                RefuseUnready(m, options, request.requireReady);
            if (!connectFirst)
                started = Start(m, options, queues, job.title);
        } catch (const StatusError& e) {
            if (!pool)
                throw;
            failures.push_back(e.what());
            ++notReady;
            continue;
        } catch (const QuernError& e) {
            if (!pool)
                throw;
            failures.push_back(e.what());
            continue;
        }
        try {
            job.Run(*started.sink);
        } catch (const QuernError& e) {
            // Bytes that reached a printer may print: the job goes nowhere else, unless asked.
            const bool delivering = started.direct != nullptr && started.direct->Delivering();
            const std::string message = WithWhatWasSent(e.what(), m, started);
            if (!pool || (delivering && !request.failoverAfterError))
                throw QuernError(message);
            failures.push_back(message);
            continue;
        }
        std::string said = Tr("已送到 ") + m.name;
        if (started.sink->JobId() > 0)
            said += Tr(", 工作編號 ") + std::to_string(started.sink->JobId());
        else if (started.direct != nullptr && !started.direct->JobName().empty())
            said += Tr(", 工作編號 ") + started.direct->JobName();
        out << said << "\n" << std::flush;
        return request.wait ? WaitForEnd(m, started, request, options) : 0;
    }
    std::string message = Tr("沒有印表機接受工作: ");
    for (std::size_t i = 0; i < failures.size(); ++i)
        message += (i > 0 ? "; " : "") + failures[i];
    // Printers that are all there but none ready: the pool is not ready.
    if (notReady == failures.size())
        throw StatusError(message, kExitNotReady);
    throw QuernError(message);
}

int ShowPrinterStatus(const DirectRequest& request, std::ostream& out) {
    const Member m = MemberOf(request.status);
    DirectOptions options;
    options.timeout = request.timeout;
    const std::optional<PrinterStatus> status = StatusOf(m, options);
    if (!status)
        throw QuernError(Tr("無法得知印表機狀態 ") + m.name);
    out << status->state << "\n";
    for (const PrinterCondition& c : status->conditions)
        out << c.keyword << (c.text.empty() ? "" : "\t" + c.text) << "\n";
    out << std::flush;
    return status->Ready() ? 0 : kExitNotReady;
}

}  // namespace quern
