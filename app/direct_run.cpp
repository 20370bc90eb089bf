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
            throw QuernError(*parsed.mistake);
        m.direct = std::move(parsed.destination);
    }
    return m;
}

// The message of a printer that is not ready: its state and the conditions that stop it.
Message NotReadyMessage(const std::string& name, const PrinterStatus& status) {
    std::string state = status.state;
    for (const PrinterCondition& c : status.conditions) {
        if (ConditionStopsPrinting(c.keyword))
            state += ", " + c.keyword;
    }
    return Message("Q520", {{"printer", name}, {"state", state}});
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
Message WithWhatWasSent(const Message& error, const Member& m, const Started& s) {
    if (s.direct == nullptr || s.direct->BytesDelivered() == 0 || error.Part("printer") == m.name)
        return error;
    Message sent("job-partly-sent",
                 {{"printer", m.name}, {"bytes", std::to_string(s.direct->BytesDelivered())}});
    if (error.Context() != nullptr)
        sent.SetContext(*error.Context());
    Message said = error;
    said.SetContext(sent);
    return said;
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
        throw QuernError("Q521", {{"printer", m.name}});
    if (status && !status->Ready())
        throw StatusError(NotReadyMessage(m.name, *status), kExitNotReady);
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
            throw StatusError(Message("Q522", {{"printer", m.name},
                                               {"end", Message(end == JobEnd::kAborted
                                                                   ? MessageId("job-aborted")
                                                                   : MessageId("job-cancelled"))}}),
                              kExitJobFailed);
        case JobEnd::kTimedOut:
            break;
    }
    throw StatusError(
        Message("Q523", {{"printer", m.name}, {"seconds", SecondsText(*request.wait)}}),
        kExitWaitTimedOut);
}

}  // namespace

int RunOnDestinations(JobRunner& job, const DirectRequest& request,
                      const std::vector<std::string>& destinations, PrintSystem* queues,
                      const std::function<void(const std::string&)>& say) {
    std::vector<Member> members;
    members.reserve(destinations.size());
    for (const std::string& name : destinations)
        members.push_back(MemberOf(name));
    DirectOptions options;
    options.timeout = request.timeout;
    options.title = job.title;
    const bool pool = members.size() > 1;
    std::vector<Message> failures;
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
            failures.push_back(e.message());
            ++notReady;
            continue;
        } catch (const QuernError& e) {
            if (!pool)
                throw;
            failures.push_back(e.message());
            continue;
        }
        try {
            job.Run(*started.sink);
        } catch (const QuernError& e) {
            // Bytes that reached a printer may print: the job goes nowhere else, unless asked.
            const bool delivering = started.direct != nullptr && started.direct->Delivering();
            Message message = WithWhatWasSent(e.message(), m, started);
            if (!pool || (delivering && !request.failoverAfterError))
                throw QuernError(std::move(message));
            failures.push_back(std::move(message));
            continue;
        }
        // Where the job went, said before a wait for its end, which may take minutes.
        const std::string id = started.sink->JobId() > 0   ? std::to_string(started.sink->JobId())
                               : started.direct != nullptr ? started.direct->JobName()
                                                           : std::string();
        say(DoneText(job.labelsRun, m.direct ? JobWent::kPrinter : JobWent::kQueue, m.name, id));
        return request.wait ? WaitForEnd(m, started, request, options) : 0;
    }
    std::string reasons;
    for (std::size_t i = 0; i < failures.size(); ++i)
        reasons += (i > 0 ? "; " : "") + failures[i].CodedText();
    Message message("Q525", {{"reasons", reasons}});
    // Printers that are all there but none ready: the pool is not ready.
    if (notReady == failures.size())
        throw StatusError(std::move(message), kExitNotReady);
    throw QuernError(std::move(message));
}

int ShowPrinterStatus(const DirectRequest& request, std::ostream& out) {
    const Member m = MemberOf(request.status);
    DirectOptions options;
    options.timeout = request.timeout;
    const std::optional<PrinterStatus> status = StatusOf(m, options);
    if (!status)
        throw QuernError("Q521", {{"printer", m.name}});
    out << status->state << "\n";
    for (const PrinterCondition& c : status->conditions)
        out << c.keyword << (c.text.empty() ? "" : "\t" + c.text) << "\n";
    out << std::flush;
    return status->Ready() ? 0 : kExitNotReady;
}

}  // namespace quern
