// A job to a printer's raw port: one connection, the job's bytes in order, our side closed
// at the end; with ?waiteof=true, the printer's closing of its side is waited for too.
#include <algorithm>
#include <memory>
#include <thread>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/signals.h"
#include "printers/schemes.h"
#include "printers/tcp.h"

namespace quern {

namespace {

class SocketJob final : public DirectJob {
  public:
    SocketJob(const Destination& dest, const DirectOptions& options)
        : dest_(dest),
          options_(options),
          connection_(dest.host, dest.port, dest.uri, options.timeout) {}

    ~SocketJob() override {
        if (!ended_)
            connection_.Abort();
    }

    void Write(std::string_view bytes) override { connection_.Send(bytes); }

    void Finish() override {
        connection_.EndSending();
        ended_ = true;
        if (dest_.waitEof &&
            !connection_.WaitForClose(TcpConnection::Clock::now() + options_.timeout)) {
            throw QuernError("Q515",
                             {{"printer", dest_.uri}, {"seconds", SecondsText(options_.timeout)}});
        }
        closed_ = dest_.waitEof;
    }

    bool Delivering() const override { return connection_.BytesSent() > 0; }
    std::uint64_t BytesDelivered() const override { return connection_.BytesSent(); }

    JobEnd Wait(std::chrono::steady_clock::time_point deadline) override {
        if (!closed_ && !connection_.WaitForClose(deadline))
            return JobEnd::kTimedOut;
        closed_ = true;
        return WaitUntilIdle(deadline);
    }

  private:
    // A printer that answers SNMP has printed the job once it is idle again; one that does
    // not answer tells no more than that it took the job.
    JobEnd WaitUntilIdle(std::chrono::steady_clock::time_point deadline) {
        DirectOptions asking = options_;
        asking.timeout = std::min(options_.timeout, kStatusPatience);
        for (;;) {
            std::optional<PrinterStatus> status;
            try {
                status = SnmpStatus(dest_, asking);
            } catch (const QuernError&) {
                ThrowIfStopped();
                return JobEnd::kCompleted;
            }
            if (!status || status->state == "idle" || status->state == "unknown")
                return JobEnd::kCompleted;
            if (std::chrono::steady_clock::now() >= deadline)
                return JobEnd::kTimedOut;
            ThrowIfStopped();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    Destination dest_;
    DirectOptions options_;
    TcpConnection connection_;
    bool closed_ = false;
    bool ended_ = false;  // the printer was told the job is complete
};

}  // namespace

std::unique_ptr<DirectJob> StartSocketJob(const Destination& dest, const DirectOptions& options) {
    return std::make_unique<SocketJob>(dest, options);
}

}  // namespace quern
