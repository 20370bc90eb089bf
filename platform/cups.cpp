// Print queues through CUPS: the destinations of the server libcups is configured for
// (CUPS_SERVER, client.conf), their default resolution, and raw jobs on them.
#include <cups/cups.h>

#include <cerrno>
#include <cmath>

#include "platform/error.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

constexpr int kConnectTimeoutMs = 30000;

std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

bool Failed(ipp_status_t status) {
    return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// The server as the user knows it: a socket path, or host and port.
std::string ServerText() {
    const std::string server = cupsServer();
    return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
}

std::string DestName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance != nullptr)
        name += std::string("/") + dest.instance;
    return name;
}

// A connection of our own to the server, so that a job's document stream and the request
// that cancels it never share one.
class Connection {
  public:
    Connection()
        : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0,
                             nullptr)) {
        if (http_ != nullptr && httpReconnect2(http_, kConnectTimeoutMs, nullptr) != 0) {
            httpClose(http_);
            http_ = nullptr;
        }
    }
    ~Connection() {
        if (http_ != nullptr)
            httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* get() const { return http_; }
    explicit operator bool() const { return http_ != nullptr; }

  private:
    http_t* http_;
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
    DestList() {
        // Said plainly when nothing answers; the list request would only report a bad socket.
        if (!Connection())
            throw QuernError("無法連線列印伺服器 " + ServerText());
        // Printers found on the network but not set up on the server are left out: they
        // are not queues of this server, and looking for them would make every run wait.
        const int ok = cupsEnumDests(CUPS_DEST_FLAGS_NONE, 1000, nullptr, 0,
                                     CUPS_PRINTER_DISCOVERED, &DestList::Add, this);
        // The server answers "not found" when it has no queues at all.
        const ipp_status_t status = cupsLastError();
        if (!ok || (Failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND)) {
            cupsFreeDests(count_, dests_);
            throw QuernError("無法取得印表機清單 " + ServerText() + ": " + LastCupsError());
        }
    }
    ~DestList() { cupsFreeDests(count_, dests_); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    const std::vector<std::string>& Names() const { return names_; }

    cups_dest_t* Find(const std::string& name) const {
        for (int i = 0; i < count_; ++i) {
            if (DestName(dests_[i]) == name)
                return &dests_[i];
        }
        return nullptr;
    }

  private:
    static int Add(void* self, unsigned flags, cups_dest_t* dest) {
        auto& list = *static_cast<DestList*>(self);
        if ((flags & CUPS_DEST_FLAGS_REMOVED) == 0) {
            list.names_.push_back(DestName(*dest));
            list.count_ = cupsCopyDest(dest, list.count_, &list.dests_);
        }
        return 1;
    }

    std::vector<std::string> names_;
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

[[noreturn]] void ThrowPrinterNotFound(const std::string& printer,
                                       const std::vector<std::string>& names) {
    std::string message = "RAW Print 找不到印表機:" + printer + "\r\n";
    for (const auto& name : names)
        message += name + "\r\n";
    throw QuernError(message);
}

// The queue was removed after the list was read.
struct QueueGone {};

// One raw job: created and its one document started on construction, cancelled when the
// sink goes away unfinished.
class CupsJob final : public JobSink {
  public:
    CupsJob(const cups_dest_t& dest, std::string printer)
        : destCopy_(dest), dest_(destCopy_.get()), printer_(std::move(printer)) {
        if (!http_)
            Throw("無法開始列印工作");
        info_ = std::make_unique<DestInfo>(http_.get(), dest_);
        if (info_->get() == nullptr) {
            if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
                throw QueueGone{};
            Throw("無法開始列印工作");
        }
        // The queue's and instance's saved options go with the job, as with any client.
        const ipp_status_t created =
            cupsCreateDestJob(http_.get(), dest_, info_->get(), &jobId_, printer_.c_str(),
                              dest_->num_options, dest_->options);
        if (created == IPP_STATUS_ERROR_NOT_FOUND)
            throw QueueGone{};
        if (Failed(created) || jobId_ <= 0)
            Throw("無法開始列印工作");
        if (cupsStartDestDocument(http_.get(), dest_, info_->get(), jobId_, printer_.c_str(),
                                  CUPS_FORMAT_RAW, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
            Throw("無法開始列印工作");
        }
    }

    ~CupsJob() override {
        if (!finished_)
            Cancel();
    }

    void Write(std::string_view bytes) override {
        // An empty write would end the document stream.
        if (bytes.empty())
            return;
        if (cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
            // A server that refuses the rest of a document says why before it hangs up.
            const int err = httpError(http_.get());
            if (err == EPIPE || err == ECONNRESET)
                ippDelete(cupsGetResponse(http_.get(), "/"));
            Throw("寫入失敗");
        }
    }

    void Finish() override {
        if (Failed(cupsFinishDestDocument(http_.get(), dest_, info_->get())))
            Throw("無法完成列印工作");
        finished_ = true;
    }

  private:
    // Cancels the job (the message keeps the server's reason, read before that).
    [[noreturn]] void Throw(const char* what) {
        const std::string message =
            std::string("RAW Print ") + what + ":" + printer_ + " " + LastCupsError();
        Cancel();
        throw QuernError(message);
    }

    // Best effort: when the server cannot be reached the unfinished document never
    // completes, and the server drops it.
    void Cancel() {
        if (jobId_ <= 0)
            return;
        Connection other;
        if (other)
            cupsCancelDestJob(other.get(), dest_, jobId_);
        jobId_ = 0;
    }

    DestCopy destCopy_;
    cups_dest_t* dest_;
    std::string printer_;
    Connection http_;
    std::unique_ptr<DestInfo> info_;
    int jobId_ = 0;
    bool finished_ = false;
};

class CupsPrintSystem final : public PrintSystem {
  public:
    std::vector<std::string> PrinterNames() override { return Dests().Names(); }

    std::optional<int> ResolutionDpi(const std::string& printer) override {
        cups_dest_t* dest = Dests().Find(printer);
        if (dest == nullptr)
            return std::nullopt;
        Connection http;
        if (!http)
            return std::nullopt;
        DestInfo info(http.get(), dest);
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

    std::unique_ptr<JobSink> StartJob(const std::string& printer) override {
        const cups_dest_t* dest = Dests().Find(printer);
        if (dest == nullptr)
            ThrowPrinterNotFound(printer, Dests().Names());
        try {
            return std::make_unique<CupsJob>(*dest, printer);
        } catch (const QueueGone&) {
            ThrowPrinterNotFound(printer, DestList().Names());
        }
    }

  private:
    DestList& Dests() {
        if (!dests_)
            dests_ = std::make_unique<DestList>();
        return *dests_;
    }

    std::unique_ptr<DestList> dests_;
};

}  // namespace

std::unique_ptr<PrintSystem> MakeCupsPrintSystem() {
    return std::make_unique<CupsPrintSystem>();
}

}  // namespace quern
