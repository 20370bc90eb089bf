/*
 * Answers HTTP requests with one thread per accepted connection, leaving parsing and handling to
 * httplib. Serve accepts in the calling thread and starts a thread running Answer, which feeds
 * requests one by one to the library through a GuardedStream that limits bytes and waiting.
 * Shutdown only writes to a pipe that Serve polls beside the listening socket; Serve then cuts off
 * open connections and joins their threads. The connection list belongs to the serving thread,
 * while mutex_ guards the counts per address and the closing of descriptors.
 */
#include "virtual_printer/http_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/net.h"

namespace quern {

namespace {

using Clock = std::chrono::steady_clock;

// Each read and write waits this long at most.
constexpr auto kReadTimeout = std::chrono::seconds(10);
constexpr auto kWriteTimeout = std::chrono::seconds(30);
// A connection waits this long for the next request, and serves this many at most.
constexpr auto kKeepAlive = std::chrono::seconds(5);
constexpr int kRequestsPerConnection = 100;

// Rounds up, so that 0.4 ms becomes 1 and not a poll that returns at once. A time already past
// becomes 0, because poll takes a negative timeout as endless.
int Millis(Clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

bool Ready(int fd, short events, Clock::duration wait) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, Millis(wait));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

// A connection as the library reads and writes it: the reads of one request end at its
// deadline and after a bounded number of bytes.
class GuardedStream final : public httplib::Stream {
  public:
    GuardedStream(int fd, std::size_t maxRequestBytes)
        : fd_(fd), maxRequestBytes_(maxRequestBytes) {}

    // The next request: its bytes must arrive by `deadline`.
    void Arm(Clock::time_point deadline) {
        // Bytes still buffered are kept and not charged to the new budget: they begin this request
        // when a client sends several without waiting.
        deadline_ = deadline;
        budget_ = maxRequestBytes_;
    }
    bool Buffered() const { return pos_ < end_; }

    bool is_readable() const override { return Buffered() || Ready(fd_, POLLIN, ReadWait()); }
    bool is_writable() const override { return Ready(fd_, POLLOUT, kWriteTimeout); }
    ssize_t read(char* ptr, size_t size) override {
        if (!Buffered()) {
            // The budget counts bytes taken from the socket: with a limit of 10000, full reads
            // bring 4096, 4096 and 1808, and the next one fails.
            if (budget_ == 0 || !Ready(fd_, POLLIN, ReadWait()))
                return -1;
            const ssize_t n = ::recv(fd_, buffer_, std::min(sizeof buffer_, budget_), 0);
            if (n <= 0)
                return n;
            budget_ -= static_cast<std::size_t>(n);
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(size, end_ - pos_);
        std::memcpy(ptr, buffer_ + pos_, take);
        pos_ += take;
        return static_cast<ssize_t>(take);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!Ready(fd_, POLLOUT, kWriteTimeout))
            return -1;
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by
        // default ends the process.
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return fd_; }

  private:
    // With 3 s left the wait is 3 s, with 20 s left it is kReadTimeout. Past the deadline it is
    // negative, which Millis turns into 0.
    Clock::duration ReadWait() const {
        return std::min<Clock::duration>(kReadTimeout, deadline_ - Clock::now());
    }
    void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (get(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        ip = HostText(addr);
        const std::string text = AddressText(addr);
        port = std::atoi(text.c_str() + text.rfind(':') + 1);
    }

    int fd_;
    std::size_t maxRequestBytes_;
    Clock::time_point deadline_{};
    std::size_t budget_ = 0;
    char buffer_[4096];
    std::size_t pos_ = 0, end_ = 0;
};

}  // namespace

bool IsLoopbackName(std::string_view name) {
    if (name == "localhost" || name == "::1")
        return true;
    // Takes the full dotted form only: "127.1" has too few dots, and a longer name that merely
    // begins with "127." fails on its letters.
    if (!name.starts_with("127.") ||
        name.find_first_not_of("0123456789.") != std::string_view::npos)
        return false;
    return std::count(name.begin(), name.end(), '.') == 3 && !name.ends_with('.') &&
           name.find("..") == std::string_view::npos;
}

bool HostAllowed(std::string_view host, std::string_view boundHost) {
    if (!IsLoopbackName(boundHost))
        return true;
    // The name and what follows it, which may only be a port: "[::1]:8631", "localhost:8631".
    std::string_view name = host;
    std::string_view rest;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(1, close - 1);
        rest = host.substr(close + 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        rest = host.substr(colon);
    }
    // "localhost:" fails for want of digits. "::1" without brackets fails too: it splits at its
    // first colon into an empty name and a rest that is no port.
    if (!rest.empty() && (rest.size() < 2 || rest[0] != ':' ||
                          rest.find_first_not_of("0123456789", 1) != std::string_view::npos))
        return false;
    std::string lower(name);
    for (char& c : lower)
        c = AsciiLower(c);
    return IsLoopbackName(lower);
}

HttpServer::HttpServer(const std::string& host, int port, const WebViewLimits& limits)
    : limits_(limits) {
    int pipeFds[2];
    // Non-blocking, so that repeated calls of Shutdown cannot hang on a full pipe.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw QuernError("Q902", {{"call", "pipe"}, {"reason", std::strerror(errno)}});
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    // The destructor does not run when a constructor throws, so the pipe must be closed here.
    try {
        listenFd_ = ListenOn(host, port, "Q802", port_);
    } catch (...) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
        throw;
    }
    // The library takes a server without its listening socket for one that is stopping.
    svr_sock_ = listenFd_;
}

// Serve must have returned by now, since Reap uses connections_ without a lock. The join matters
// when Serve left by an exception.
HttpServer::~HttpServer() {
    Shutdown();
    Reap(true);
    svr_sock_ = INVALID_SOCKET;
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void HttpServer::Shutdown() {
    // The byte is never read back, so the pipe stays readable and a Shutdown that comes before
    // Serve still ends it.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
}

void HttpServer::Reap(bool all) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        // A thread sets done as its last step, so this join hardly waits. Erasing from a list
        // leaves the other elements in place, which matters because their threads hold references
        // to them.
        if (all || it->done) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpServer::Serve() {
    for (;;) {
        Reap(false);
        // At the limit poll gets -1 and skips the listening socket, so new clients wait in the
        // kernel's queue. The 50 ms timeout then brings the loop back to Reap.
        const bool room = static_cast<int>(connections_.size()) < limits_.maxConnections;
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {room ? listenFd_ : -1, POLLIN, 0}};
        if (::poll(fds, 2, room ? -1 : 50) < 0 && errno != EINTR)
            throw QuernError("Q902", {{"call", "poll"}, {"reason", std::strerror(errno)}});
        if (fds[0].revents != 0)
            break;
        if ((fds[1].revents & POLLIN) == 0)
            continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // An answer goes out as its header and then its body: without this, a client that
        // keeps its connection waits for its own delayed acknowledgement before the body.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        const std::string host = HostText(peer);
        {
            const std::lock_guard lock(mutex_);
            if (perHost_[host] >= limits_.connectionsPerAddress) {
                // That address holds its share already: closed at once.
                ::close(fd);
                continue;
            }
            // Counted before the thread starts and given back at the end of Answer.
            ++perHost_[host];
        }
        Connection& connection = connections_.emplace_back();
        connection.fd = fd;
        connection.host = host;
        connection.thread = std::thread([this, &connection] {
            Answer(connection);
            connection.done = true;
        });
    }
    // Requests being read end at once; answers being written end at their next write.
    svr_sock_ = INVALID_SOCKET;
    {
        // Shut down, not closed: this wakes a thread waiting on the socket, and closing stays with
        // Answer. The lock keeps the descriptor from being closed, and its number reused, between
        // the test and the call.
        const std::lock_guard lock(mutex_);
        for (const Connection& connection : connections_) {
            if (connection.fd >= 0)
                ::shutdown(connection.fd, SHUT_RDWR);
        }
    }
    // Outside the lock, which Answer needs in order to finish; joining while holding it would
    // deadlock.
    Reap(true);
}

void HttpServer::Answer(Connection& connection) {
    GuardedStream stream(connection.fd, limits_.maxRequestBytes);
    for (int left = kRequestsPerConnection; left > 0; --left) {
        // The header must arrive whole within the deadline from when the server waits for it.
        const auto deadline = Clock::now() + limits_.headerTime;
        // Poll cannot see bytes already buffered, so they skip the wait. Idle time counts against
        // the deadline: with a headerTime of 10 s, 4 s of waiting leave 6.
        if (!stream.Buffered() &&
            !Ready(connection.fd, POLLIN,
                   std::min<Clock::duration>(kKeepAlive, deadline - Clock::now())))
            break;
        stream.Arm(deadline);
        bool closed = false;
        if (!process_request(stream, left == 1, closed, nullptr) || closed)
            break;
    }
    // Closing and marking the descriptor under one lock is what the cut-off in Serve relies on.
    // Addresses with nothing open leave the map, so it does not grow with past clients.
    const std::lock_guard lock(mutex_);
    ::shutdown(connection.fd, SHUT_RDWR);
    ::close(connection.fd);
    connection.fd = -1;
    if (--perHost_[connection.host] == 0)
        perHost_.erase(connection.host);
}

}  // namespace quern
