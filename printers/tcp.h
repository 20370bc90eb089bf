// A TCP connection to a printer, every wait on it bounded: connecting, each write that makes
// no progress, each read. A signal that asks the run to stop ends any wait. Failures raise
// with a message that names the destination.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "printers/destination.h"

namespace quern {

class TcpConnection {
  public:
    using Clock = std::chrono::steady_clock;

    // Connects to HOST:PORT (every address the name has, in order); DEST names the printer
    // in messages.
    TcpConnection(const std::string& host, int port, std::string dest,
                  std::chrono::milliseconds timeout);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // All of BYTES, or a raise: the printer took nothing for the time-out, or closed.
    void Send(std::string_view bytes);
    // Up to MAX bytes the printer sends; "" when it closed its side. Raises when nothing
    // comes within the time-out.
    std::string Receive(std::size_t max);
    // Tells the printer the job is complete (the end of our side).
    void EndSending();
    // Breaks the connection off with a reset rather than a clean end, so that the printer
    // sees the job cut off, not complete. The connection is of no more use.
    void Abort();
    // Reads and drops what the printer sends until it closes its side; false when it has
    // not closed by DEADLINE.
    bool WaitForClose(Clock::time_point deadline);

    std::uint64_t BytesSent() const { return sent_; }
    const std::string& Dest() const { return dest_; }
    std::chrono::milliseconds Timeout() const { return timeout_; }

    // ", 12 bytes were sent, the job is incomplete" when any byte of the job went; ""
    // otherwise. The job's bytes are all that is sent, unless a protocol says where they
    // start: none until JobBytesFromNow.
    MessagePart Incomplete() const;
    void NoJobBytesYet() { jobStarted_ = false; }
    void JobBytesFromNow() {
        jobStarted_ = true;
        jobFrom_ = sent_;
    }

  private:
    // Waits until the socket is ready for EVENTS; false when the time-out went by first.
    bool WaitFor(short events, Clock::time_point deadline) const;
    [[noreturn]] void ThrowClosed(int err) const;

    int fd_ = -1;
    std::string dest_;
    std::chrono::milliseconds timeout_;
    std::uint64_t sent_ = 0;
    bool jobStarted_ = true;
    std::uint64_t jobFrom_ = 0;
};

}  // namespace quern
