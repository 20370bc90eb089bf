// Print queues through CUPS: the destinations of the server libcups is configured for
// (CUPS_SERVER, client.conf), their default resolution, and raw jobs on them.
#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "platform/error.h"
#include "platform/printsystem.h"
#include "platform/signals.h"

namespace quern {

namespace {

using Clock = std::chrono::steady_clock;

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

bool Failed(ipp_status_t status) {
    return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

std::string DestName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance != nullptr)
        name += std::string("/") + dest.instance;
    return name;
}

std::string SecondsText(std::chrono::milliseconds time) {
    const auto ms = time.count();
    return std::to_string(ms / 1000) +
           (ms % 1000 != 0 ? "." + std::to_string(ms % 1000 / 100) : "");
}

// A connection of our own to the server, so that a job's document stream and the request
// that cancels it never share one. Connecting, and every wait for the server after it (an
// answer to a request, room for a write), gives up after `patience` without progress; a signal
// that asks the run to stop ends the wait too.
class Connection {
  public:
    explicit Connection(std::chrono::milliseconds patience) : patience_(patience) {
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0,
                             nullptr);
        if (http_ == nullptr)
            return;
        const auto start = Clock::now();
        if (httpReconnect2(http_, static_cast<int>(patience.count()), nullptr) != 0) {
            connectTimedOut_ = Clock::now() - start >= patience;
            httpClose(http_);
            http_ = nullptr;
            return;
        }
        // Each idle wait of this length asks OnIdle whether to go on waiting.
        httpSetTimeout(http_, std::chrono::duration<double>(Tick()).count(), &Connection::OnIdle,
                       this);
    }
    ~Connection() {
        if (http_ != nullptr)
            httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* get() const { return http_; }
    explicit operator bool() const { return http_ != nullptr; }

    // Why the last call failed, when the server kept it waiting (WAITING says for what):
    // nothing otherwise.
    std::optional<Message> TimeOut(MessageId waiting = "Q509") const {
        if (connectTimedOut_)
            return Message("Q508", {{"server", Server()}, {"seconds", SecondsText(patience_)}});
        if (!timedOut_)
            return std::nullopt;
        return Message(waiting, {{"seconds", SecondsText(patience_)}});
    }

    static std::string Server() {
        const std::string server = cupsServer();
        return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
    }

  private:
    std::chrono::milliseconds Tick() const {
        return std::min(patience_, std::chrono::milliseconds(250));
    }

    // libcups calls this after each idle wait of one tick; idle waits that follow each other
    // add up, while a gap between calls means the server made progress in between.
    static int OnIdle(http_t*, void* self) {
        auto& c = *static_cast<Connection*>(self);
        const auto now = Clock::now();
        if (c.lastIdle_ == Clock::time_point() || now - c.lastIdle_ > 2 * c.Tick())
            c.idleSince_ = now - c.Tick();
        c.lastIdle_ = now;
        // Once timed out, the connection waits no more: libcups may try a request again.
        if (StopSignal() != 0 || c.timedOut_)
            return 0;
        if (now - c.idleSince_ >= c.patience_) {
            c.timedOut_ = true;
            return 0;
        }
        return 1;
    }

    std::chrono::milliseconds patience_;
    http_t* http_ = nullptr;
    bool connectTimedOut_ = false;
    bool timedOut_ = false;
    Clock::time_point idleSince_{};
    Clock::time_point lastIdle_{};
};

// A destination copied out of a list, so that a job does not depend on the list's life.
class DestCopy {
  public:
    explicit DestCopy(const cups_dest_t& dest) {
        cupsCopyDest(const_cast<cups_dest_t*>(&dest), 0, &dest_);
    }
    ~DestCopy() { cupsFreeDests(1, dest_); }
    DestCopy(const DestCopy&) = delete;
    DestCopy& operator=(const DestCopy&) = delete;
    cups_dest_t* get() const { return dest_; }

  private:
    cups_dest_t* dest_ = nullptr;
};

class DestInfo {
  public:
    DestInfo(http_t* http, cups_dest_t* dest) : info_(cupsCopyDestInfo(http, dest)) {}
    ~DestInfo() {
        if (info_ != nullptr)
            cupsFreeDestInfo(info_);
    }
    DestInfo(const DestInfo&) = delete;
    DestInfo& operator=(const DestInfo&) = delete;
    cups_dinfo_t* get() const { return info_; }

  private:
    cups_dinfo_t* info_;
};

// The destinations as the server lists them, copied once so that a run sees one list.
class DestList {
  public:
    explicit DestList(std::chrono::milliseconds patience) {
        // Said plainly when nothing answers; the list request would only report a bad socket.
        Connection http(patience);
        if (!http) {
            const std::optional<Message> timedOut = http.TimeOut();
            throw QuernError(timedOut ? *timedOut
                                      : Message("Q503", {{"server", Connection::Server()}}));
        }
        // The server's queues and their instances (lpoptions). Printers found on the network
        // but not set up on the server are not looked for: they are not queues of this server,
        // and looking for them would make every run wait.
        count_ = cupsGetDests2(http.get(), &dests_);
        // The server answers "not found" when it has no queues at all.
        const ipp_status_t status = cupsLastError();
        if (count_ == 0 && Failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
            Message failed("Q504", {{"server", Connection::Server()}});
            if (const std::optional<Message> timedOut = http.TimeOut())
                failed.Add({"reason", *timedOut});
            else
                failed.Add({"reason", LastCupsError()});
            throw QuernError(failed);
        }
        for (int i = 0; i < count_; ++i)
            names_.push_back(DestName(dests_[i]));
    }
    ~DestList() { cupsFreeDests(count_, dests_); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    const std::vector<std::string>& Names() const { return names_; }

    std::string DefaultName() const {
        for (int i = 0; i < count_; ++i) {
            if (dests_[i].is_default)
                return DestName(dests_[i]);
        }
        return {};
    }

    cups_dest_t* Find(const std::string& name) const {
        for (int i = 0; i < count_; ++i) {
            if (DestName(dests_[i]) == name)
                return &dests_[i];
        }
        return nullptr;
    }

  private:
    std::vector<std::string> names_;
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

// The queue was removed after the list was read.
struct QueueGone {};

// One raw job: created and its one document started on construction, cancelled when the
// sink goes away unfinished.
class CupsJob final : public JobSink {
  public:
    CupsJob(const cups_dest_t& dest, std::string printer, const std::string& title,
            std::chrono::milliseconds patience)
        : destCopy_(dest),
          dest_(destCopy_.get()),
          printer_(std::move(printer)),
          patience_(patience),
          http_(patience) {
        if (!http_)
            Throw("Q505");
        info_ = std::make_unique<DestInfo>(http_.get(), dest_);
        if (info_->get() == nullptr) {
            if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
                throw QueueGone{};
            Throw("Q505");
        }
        // The queue's and instance's saved options go with the job, as with any client.
        const ipp_status_t created = cupsCreateDestJob(
            http_.get(), dest_, info_->get(), &jobId_,
            title.empty() ? printer_.c_str() : title.c_str(), dest_->num_options, dest_->options);
        if (created == IPP_STATUS_ERROR_NOT_FOUND)
            throw QueueGone{};
        if (Failed(created) || jobId_ <= 0)
            Throw("Q505");
        if (cupsStartDestDocument(http_.get(), dest_, info_->get(), jobId_, printer_.c_str(),
                                  CUPS_FORMAT_RAW, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
            Throw("Q505");
        }
    }

    ~CupsJob() override {
        if (!finished_)
            Cancel();
    }

    void Write(std::string_view bytes) override {
        ThrowIfStopped();
        // An empty write would end the document stream.
        if (bytes.empty())
            return;
        if (cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
            // A server that refuses the rest of a document says why before it hangs up.
            const int err = httpError(http_.get());
            if (err == EPIPE || err == ECONNRESET)
                ippDelete(cupsGetResponse(http_.get(), "/"));
            Throw("Q506", "Q510");
        }
    }

    void Finish() override {
        ThrowIfStopped();
        if (Failed(cupsFinishDestDocument(http_.get(), dest_, info_->get())))
            Throw("Q507");
        finished_ = true;
    }

    int JobId() const override { return jobId_; }

  private:
    // Cancels the job (the message keeps the server's reason, read before that, or says what
    // the server kept us waiting for).
    [[noreturn]] void Throw(MessageId what, MessageId waiting = "Q509") {
        Message message(what, {{"queue", printer_}});
        if (const std::optional<Message> timedOut = http_.TimeOut(waiting))
            message.Add({"reason", *timedOut});
        else
            message.Add({"reason", LastCupsError()});
        Cancel();
        throw QuernError(message);
    }

    // Best effort: when the server cannot be reached the unfinished document never
    // completes, and the server drops it.
    void Cancel() {
        if (jobId_ <= 0)
            return;
        Connection other(patience_);
        if (other)
            cupsCancelDestJob(other.get(), dest_, jobId_);
        jobId_ = 0;
    }

    DestCopy destCopy_;
    cups_dest_t* dest_;
    std::string printer_;
    std::chrono::milliseconds patience_;
    Connection http_;
    std::unique_ptr<DestInfo> info_;
    int jobId_ = 0;
    bool finished_ = false;
};

class CupsPrintSystem final : public PrintSystem {
  public:
    explicit CupsPrintSystem(std::chrono::milliseconds patience) : patience_(patience) {}

    std::vector<std::string> PrinterNames() override { return Dests().Names(); }

    std::optional<int> ResolutionDpi(const std::string& printer) override {
        cups_dest_t* dest = Dests().Find(printer);
        if (dest == nullptr)
            return std::nullopt;
        Connection http(patience_);
        if (!http)
            return std::nullopt;
        DestInfo info(http.get(), dest);
        // A server that keeps us waiting must not make the job fall back to another resolution.
        if (const std::optional<Message> timedOut = http.TimeOut())
            throw QuernError(*timedOut);
        if (info.get() == nullptr)
            return std::nullopt;
        ipp_attribute_t* attr =
            cupsFindDestDefault(http.get(), dest, info.get(), "printer-resolution");
        if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION)
            return std::nullopt;
        int yres = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int xres = ippGetResolution(attr, 0, &yres, &units);
        const int dpi = units == IPP_RES_PER_CM ? static_cast<int>(std::lround(xres * 2.54)) : xres;
        return dpi > 0 ? std::optional<int>(dpi) : std::nullopt;
    }

    std::string DefaultPrinter() override { return Dests().DefaultName(); }

    std::unique_ptr<JobSink> StartJob(const std::string& printer,
                                      const std::string& title) override {
        const cups_dest_t* dest = Dests().Find(printer);
        if (dest == nullptr)
            ThrowPrinterNotFound(printer, Dests().Names());
        try {
            return std::make_unique<CupsJob>(*dest, printer, title, patience_);
        } catch (const QueueGone&) {
            ThrowPrinterNotFound(printer, DestList(patience_).Names());
        }
    }

  private:
    DestList& Dests() {
        if (!dests_)
            dests_ = std::make_unique<DestList>(patience_);
        return *dests_;
    }

    std::chrono::milliseconds patience_;
    std::unique_ptr<DestList> dests_;
};

}  // namespace

std::unique_ptr<PrintSystem> MakeCupsPrintSystem(std::chrono::milliseconds patience) {
    return std::make_unique<CupsPrintSystem>(patience);
}

}  // namespace quern
