// IPP printers (ipp://, ipps://) and the print server's queues, through libcups' IPP API:
// Print-Job of the raw job, Get-Job-Attributes for its end, Get-Printer-Attributes for the
// printer's state.
#include "printers/ipp.h"

#include <cups/cups.h>

#include <algorithm>
#include <thread>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/signals.h"
#include "printers/schemes.h"

namespace quern {

namespace {

using Clock = std::chrono::steady_clock;

// The document format that asks the printer to take the bytes as they are.
constexpr const char* kRawFormat = "application/octet-stream";

// Reads what libcups recorded about its last request, so it must be called before another request
// replaces it. The status code's own text stands in when there is no message.
std::string LastIppError() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

// A name attribute as the printer will read it: control bytes become blanks, and it is
// kept within the 255 bytes IPP allows.
std::string IppName(std::string_view text) {
    std::string name;
    for (const char c : text.substr(0, 255))
        name += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return name;
}

// A connection whose every wait gives up after the time-out without progress, or when a
// signal asks the run to stop.
class IppConnection {
  public:
    // Once the connection stands, libcups calls OnIdle after every quarter second of waiting; the
    // connecting itself is bounded by the time-out given to httpConnect2. The callback keeps this
    // object's address, which is one reason why the class cannot be copied.
    IppConnection(const std::string& host, int port, http_encryption_t encryption, std::string dest,
                  std::chrono::milliseconds timeout)
        : dest_(std::move(dest)), timeout_(timeout) {
        ThrowIfStopped();
        http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1,
                             static_cast<int>(timeout.count()), nullptr);
        if (http_ == nullptr)
            throw QuernError("Q519", {{"printer", dest_}, {"reason", LastIppError()}});
        httpSetTimeout(http_, 0.25, &IppConnection::OnIdle, this);
    }
    // This also runs when IppJob's constructor throws in its body, because the connection is by
    // then a finished member.
    ~IppConnection() { httpClose(http_); }
    IppConnection(const IppConnection&) = delete;
    IppConnection& operator=(const IppConnection&) = delete;
    http_t* get() const { return http_; }

    // The message for a failed call: the wait that ran out, or ID with the printer's reason;
    // INCOMPLETE says how much of a job went.
    Message Failure(MessageId id, const MessagePart& incomplete = IncompletePart(0)) const {
        // A time-out comes first, since the error text of libcups would not say that it was this
        // side that gave up waiting.
        if (timedOut_)
            return Message("Q514",
                           {{"printer", dest_}, {"seconds", SecondsText(timeout_)}, incomplete});
        return Message(id, {{"printer", dest_}, {"reason", LastIppError()}, incomplete});
    }
    // Sends REQUEST and returns the response; raises ID when there is none or the printer
    // refused the request.
    ipp_t* Do(ipp_t* request, const std::string& resource, MessageId id) {
        // cupsDoRequest frees the request, whatever the outcome. The response belongs to the
        // caller, who must ippDelete it.
        ipp_t* response = cupsDoRequest(http_, request, resource.c_str());
        // IPP_STATUS_OK_EVENTS_COMPLETE is the highest of the success codes, so an answer such as
        // "attributes ignored or substituted" still passes. The response may be null here, which
        // ippDelete accepts.
        if (response == nullptr || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            ippDelete(response);
            throw QuernError(Failure(id));
        }
        return response;
    }

  private:
    // Called by libcups while a read or write waits; 1 goes on waiting and 0 gives up. A stop
    // signal ends the wait without setting timedOut_, so Failure does not report it as a time-out.
    static int OnIdle(http_t*, void* self) {
        auto& c = *static_cast<IppConnection*>(self);
        const auto now = Clock::now();
        // Calls within one wait come about 250 ms apart, so a gap of more than 500 ms, or no
        // earlier call, marks a new wait. Its start is set back 250 ms, the time already waited
        // before this first call. With a time-out of 30000 ms, the wait ends about 29750 ms after
        // that call.
        if (c.lastIdle_ == Clock::time_point() ||
            now - c.lastIdle_ > std::chrono::milliseconds(500))
            c.idleSince_ = now - std::chrono::milliseconds(250);
        c.lastIdle_ = now;
        if (StopSignal() != 0 || c.timedOut_)
            return 0;
        if (now - c.idleSince_ >= c.timeout_) {
            c.timedOut_ = true;
            return 0;
        }
        return 1;
    }

    http_t* http_ = nullptr;
    std::string dest_;
    std::chrono::milliseconds timeout_;
    // Stays set once a wait has run out: later waits on this connection give up at their first
    // idle call, and Failure goes on reporting the time-out.
    bool timedOut_ = false;
    Clock::time_point idleSince_{};
    Clock::time_point lastIdle_{};
};

// Begins a request with the attributes that every operation here shares. The caller adds its own
// and then owns the request until it is sent. ippAddString copies the values, so the temporary
// strings may go.
ipp_t* NewRequest(ipp_op_t op, const std::string& printerUri) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 IppName(cupsUser()).c_str());
    return request;
}

PrinterStatus AskPrinter(IppConnection& http, const std::string& printerUri,
                         const std::string& resource) {
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerUri);
    static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                          "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t* response = http.Do(request, resource, "Q517");
    PrinterStatus status;
    // Stays "unknown" when the printer sends no state or one that is not listed below.
    status.state = "unknown";
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        switch (ippGetInteger(a, 0)) {
            case IPP_PSTATE_IDLE:
                status.state = "idle";
                break;
            case IPP_PSTATE_PROCESSING:
                status.state = "processing";
                break;
            case IPP_PSTATE_STOPPED:
                status.state = "stopped";
                break;
        }
    }
    std::string words;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        words = IppName(ippGetString(a, 0, nullptr));
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const std::string keyword = IppName(ippGetString(a, i, nullptr));
            // "none" is the keyword for having no reasons, so leaving it out keeps the list empty
            // for a printer without conditions.
            if (keyword != "none")
                status.conditions.push_back({keyword, {}});
        }
    }
    // The printer's own words go with its first condition.
    if (!status.conditions.empty())
        status.conditions.front().text = words;
    // Strings from ippGetString live in the response, so it is freed only after they have been
    // copied into the status.
    ippDelete(response);
    return status;
}

// Asks for the job's state about every 250 ms until it is completed, aborted or cancelled, or the
// deadline has passed. The deadline is tested after the answer, so even a deadline already past
// gets one question, and a job that has just ended is not reported as timed out.
JobEnd FollowJob(IppConnection& http, const std::string& printerUri, const std::string& resource,
                 int jobId, Clock::time_point deadline) {
    for (;;) {
        ipp_t* request = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, printerUri);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "job-state");
        ipp_t* response = http.Do(request, resource, "Q518");
        ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        // A missing state counts as 0, which matches none of the end states, so the polling goes
        // on.
        const int state = a != nullptr ? ippGetInteger(a, 0) : 0;
        ippDelete(response);
        if (state == IPP_JSTATE_COMPLETED)
            return JobEnd::kCompleted;
        if (state == IPP_JSTATE_ABORTED)
            return JobEnd::kAborted;
        if (state == IPP_JSTATE_CANCELED)
            return JobEnd::kCancelled;
        if (Clock::now() >= deadline)
            return JobEnd::kTimedOut;
        ThrowIfStopped();
        // The last sleep is cut to the time left. With 600 ms to go and instant answers, the
        // sleeps are 250, 250 and 100 ms, followed by one last question.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(250), deadline - Clock::now()));
    }
}

http_encryption_t EncryptionOf(const Destination& dest) {
    return dest.scheme == Scheme::kIpps ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
}

// The printer's URI as requests name it.
std::string PrinterUri(const Destination& dest) {
    // Built from the parts and not copied from dest.uri, so that settings after "?" stay out of
    // what the printer sees. libcups puts the brackets back around an IPv6 address.
    char uri[HTTP_MAX_URI];
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri,
                    dest.scheme == Scheme::kIpps ? "ipps" : "ipp", nullptr, dest.host.c_str(),
                    dest.port, dest.path.c_str());
    return uri;
}

// One Print-Job request whose document is the job, streamed as it is written.
class IppJob final : public DirectJob {
  public:
    // Connects and sends the request's head; the document follows through Write. So an object that
    // was built has a printer waiting for data, and any failure before that raises.
    IppJob(const Destination& dest, const DirectOptions& options)
        : dest_(dest),
          uri_(PrinterUri(dest)),
          http_(dest.host, dest.port, EncryptionOf(dest), dest.uri, options.timeout) {
        ipp_t* request = NewRequest(IPP_OP_PRINT_JOB, uri_);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                     IppName(options.title.empty() ? "quern" : options.title).c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     kRawFormat);
        // The job's length is not known yet, hence CUPS_LENGTH_VARIABLE, which sends the document
        // in chunks. HTTP_STATUS_CONTINUE means that the document may now follow.
        const http_status_t sent =
            cupsSendRequest(http_.get(), request, dest_.path.c_str(), CUPS_LENGTH_VARIABLE);
        // Unlike cupsDoRequest, cupsSendRequest leaves the request to its caller.
        ippDelete(request);
        if (sent != HTTP_STATUS_CONTINUE)
            throw QuernError(http_.Failure("Q516"));
    }

    void Write(std::string_view bytes) override {
        ThrowIfStopped();
        // In a chunked body a chunk of length zero marks the end, so an empty piece must not be
        // passed on.
        if (bytes.empty())
            return;
        if (cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
            throw QuernError(http_.Failure("Q512", Incomplete()));
        }
        // Counted only after libcups took the piece: if pieces of 4096 and 1000 bytes went and the
        // third fails, the message speaks of 5096 bytes.
        sent_ += bytes.size();
    }

    // Ends the document and reads the printer's answer. Without an answer the job's fate is
    // unknown, so Delivering stays true if bytes went.
    void Finish() override {
        ThrowIfStopped();
        ipp_t* response = cupsGetResponse(http_.get(), dest_.path.c_str());
        if (response == nullptr) {
            throw QuernError(http_.Failure("Q516", Incomplete()));
        }
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            // An error status: the printer made no job of it.
            ippDelete(response);
            // Makes Delivering false although bytes were sent, so a pool may still give the job to
            // another printer. The message therefore names no incomplete bytes either.
            refused_ = true;
            throw QuernError(http_.Failure("Q516"));
        }
        // Without a job-id, jobId_ stays 0: JobName is then empty and Wait returns at once.
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            jobId_ = ippGetInteger(a, 0);
        ippDelete(response);
    }

    bool Delivering() const override { return sent_ > 0 && !refused_; }
    std::uint64_t BytesDelivered() const override { return sent_; }
    std::string JobName() const override { return jobId_ > 0 ? std::to_string(jobId_) : ""; }

    // Uses the connection the job was sent on, which is free for further requests only after
    // Finish has read the response.
    JobEnd Wait(Clock::time_point deadline) override {
        if (jobId_ <= 0)
            return JobEnd::kCompleted;  // a printer that gives no job number tells no more
        return FollowJob(http_, uri_, dest_.path, jobId_, deadline);
    }

  private:
    MessagePart Incomplete() const { return IncompletePart(sent_); }

    Destination dest_;
    std::string uri_;
    IppConnection http_;
    std::uint64_t sent_ = 0;
    bool refused_ = false;
    int jobId_ = 0;
};

// The print server libcups is set up for, and the URI of one of its queues.
IppConnection ServerConnection(const std::string& queue, const DirectOptions& options) {
    // Returned without a copy or a move: the object is built directly in the caller's variable, so
    // the address registered for OnIdle stays right. The queue's name serves only for messages
    // here.
    return IppConnection(cupsServer(), ippPort(), cupsEncryption(), queue, options.timeout);
}

std::string QueueUri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    // Anything from a "/" on is an instance name and not part of the queue: "labels/draft" gives
    // the path "/printers/labels". Port 0 leaves the port out of the URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.substr(0, queue.find('/')).c_str());
    return uri;
}

}  // namespace

std::unique_ptr<DirectJob> StartIppJob(const Destination& dest, const DirectOptions& options) {
    return std::make_unique<IppJob>(dest, options);
}

// Opens a connection just for this question. It returns a status or raises, and does not return
// nullopt.
std::optional<PrinterStatus> IppStatus(const Destination& dest, const DirectOptions& options) {
    IppConnection http(dest.host, dest.port, EncryptionOf(dest), dest.uri, options.timeout);
    return AskPrinter(http, PrinterUri(dest), dest.path);
}

// The request goes to the resource "/"; the printer-uri attribute inside it says which queue is
// meant.
PrinterStatus QueueStatus(const std::string& queue, const DirectOptions& options) {
    IppConnection http = ServerConnection(queue, options);
    return AskPrinter(http, QueueUri(queue), "/");
}

// JOBID is the print server's number for a job already handed to the queue. A fresh connection
// serves for the whole wait.
JobEnd WaitForQueueJob(const std::string& queue, int jobId, Clock::time_point deadline,
                       const DirectOptions& options) {
    IppConnection http = ServerConnection(queue, options);
    return FollowJob(http, QueueUri(queue), "/", jobId, deadline);
}

}  // namespace quern
