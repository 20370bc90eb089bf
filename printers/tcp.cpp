/*
 * Connects to a printer over a non-blocking TCP socket and moves bytes through it, polling before
 * it sends or receives so that a silent peer cannot hold the caller beyond a deadline. Send,
 * Receive and WaitForClose share one pattern: WaitFor, then the system call, then another round if
 * the socket was not ready after all. They all work on fd_, which is -1 once Abort has run, and
 * sent_ feeds the count of job bytes given in errors. A job ends with EndSending, optionally
 * followed by WaitForClose, or with Abort.
 */
#include "printers/tcp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/signals.h"

namespace quern {

namespace {

// Waits are cut into ticks of this length, so that a signal is seen soon.
constexpr std::chrono::milliseconds kTick{250};

}  // namespace

// Tenths are cut, not rounded: 1500 ms gives "1.5", 2000 ms "2" and 1050 ms "1.0".
std::string SecondsText(std::chrono::milliseconds time) {
    const auto ms = time.count();
    return std::to_string(ms / 1000) +
           (ms % 1000 != 0 ? "." + std::to_string(ms % 1000 / 100) : "");
}

TcpConnection::TcpConnection(const std::string& host, int port, std::string dest,
                             std::chrono::milliseconds timeout)
    : dest_(std::move(dest)), timeout_(timeout) {
    ThrowIfStopped();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int err = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (err == EAI_NONAME || err == EAI_ADDRFAMILY) {
        // A loopback or literal address is taken even where the machine has no other
        // address of its family.
        hints.ai_flags &= ~AI_ADDRCONFIG;
        err = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    if (err != 0)
        throw QuernError("Q519", {{"printer", dest_}, {"reason", ::gai_strerror(err)}});
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(found, ::freeaddrinfo);
    // One deadline for all addresses together, so a host with many does not multiply the time-out;
    // the name lookup above is not counted in it.
    const auto deadline = Clock::now() + timeout_;
    int lastError = 0;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // Set before the connection stands, because WaitFor polls fd_.
        fd_ = fd;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            return;
        }
        lastError = errno;
        if (lastError == EINPROGRESS) {
            // No further address is tried after this, as the shared deadline has passed. The
            // socket is closed by hand since a constructor that throws runs no destructor.
            if (!WaitFor(POLLOUT, deadline)) {
                ::close(fd);
                fd_ = -1;
                throw QuernError("Q511", {{"printer", dest_}, {"seconds", SecondsText(timeout_)}});
            }
            // A socket becomes writable when connecting fails too; only SO_ERROR tells which it
            // was. Anything but 0 leads on to the next address.
            socklen_t len = sizeof lastError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &lastError, &len) != 0)
                lastError = errno;
            if (lastError == 0)
                return;
        }
        ::close(fd);
        fd_ = -1;
    }
    throw QuernError("Q519", {{"printer", dest_}, {"reason", std::strerror(lastError)}});
}

TcpConnection::~TcpConnection() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Returns false only at DEADLINE, and throws if the program was told to stop. True means that the
// next call will not block or will report the error, not that it will succeed.
bool TcpConnection::WaitFor(short events, Clock::time_point deadline) const {
    for (;;) {
        ThrowIfStopped();
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Rounded up to whole milliseconds below: with 0.4 ms left, poll would otherwise get 0 and
        // the loop would spin until the deadline.
        const auto wait = std::min<Clock::duration>(deadline - now, kTick);
        pollfd p{fd_, events, 0};
        const int n = ::poll(
            &p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true;  // the call that follows says what is wrong
    }
}

void TcpConnection::ThrowClosed(int err) const {
    throw QuernError("Q512", {{"printer", dest_}, {"reason", std::strerror(err)}, Incomplete()});
}

MessagePart TcpConnection::Incomplete() const {
    // Bytes sent before the job proper are left out: with sent_ at 1050 and jobFrom_ at 50, 1000
    // are reported.
    return IncompletePart(jobStarted_ ? sent_ - jobFrom_ : 0);
}

void TcpConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The time-out starts anew for each piece, so a slow printer may take long over a job as
        // long as it keeps accepting bytes.
        if (!WaitFor(POLLOUT, Clock::now() + timeout_)) {
            throw QuernError(
                "Q513", {{"printer", dest_}, {"seconds", SecondsText(timeout_)}, Incomplete()});
        }
        // Without MSG_NOSIGNAL, a printer that hung up would end the process by SIGPIPE; this way
        // the call fails with EPIPE.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0)
            ThrowClosed(errno);
        // Counts what the system has taken for sending, which the printer need not have read yet.
        sent_ += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string TcpConnection::Receive(std::size_t max) {
    std::string bytes(max, '\0');
    for (;;) {
        if (!WaitFor(POLLIN, Clock::now() + timeout_)) {
            throw QuernError(
                "Q514", {{"printer", dest_}, {"seconds", SecondsText(timeout_)}, Incomplete()});
        }
        const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0)
            ThrowClosed(errno);
        // One read's worth, possibly less than MAX; empty means the printer closed its side, which
        // LpdJob reports as "EOF".
        bytes.resize(static_cast<std::size_t>(n));
        return bytes;
    }
}

void TcpConnection::EndSending() {
    // A printer that hung up before it had the whole job has answered with a reset by now
    // on a near network; one that is still reading is not waited for here.
    char byte;
    // Peeking leaves an answer of the printer in place for a later read.
    if (::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 &&
        (errno == ECONNRESET || errno == EPIPE)) {
        ThrowClosed(errno);
    }
    // Closes only the sending direction, so WaitForClose can still read until the printer closes
    // its own.
    if (::shutdown(fd_, SHUT_WR) != 0 && errno != ENOTCONN)
        ThrowClosed(errno);
}

void TcpConnection::Abort() {
    if (fd_ < 0)
        return;
    // Lingering for 0 seconds makes close drop unsent bytes and reset the connection, so the
    // printer does not take a broken-off job for a complete one.
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd_);
    // Keeps the destructor from closing the descriptor again and makes a second Abort do nothing.
    fd_ = -1;
}

// What the printer sends meanwhile is read and thrown away; it neither counts as closing nor
// extends DEADLINE.
bool TcpConnection::WaitForClose(Clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        if (!WaitFor(POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0)
            return true;
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0)
            ThrowClosed(errno);
    }
}

}  // namespace quern
