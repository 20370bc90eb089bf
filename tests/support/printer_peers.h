// Printers for the tests of printers reached directly, all on loopback ports picked free and
// stopped by the test: the virtual printer as a socket printer (the real program, --listen),
// and peers that misbehave on purpose.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/run.h"

namespace quern::test {

// `quern --listen` on a free loopback port (IPv4 or IPv6): the printer whose received jobs
// the tests compare with what was sent.
class VirtualPrinterProcess {
  public:
    explicit VirtualPrinterProcess(const std::string& address = "127.0.0.1") {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            const int err = ::open((dir_ / "printer.err").c_str(), O_WRONLY | O_CREAT, 0644);
            ::dup2(err, 2);
            const std::string listen =
                (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":0";
            const std::string web = listen;
            ::execl(QUERN_BINARY, QUERN_BINARY, "--listen", listen.c_str(), "--http", web.c_str(),
                    "--preview", (dir_ / "jobs").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // "quern: ... ADDRESS:PORT ... http://ADDRESS:PORT/", in the printer's language
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) == 1 &&
               ::read(out[0], &c, 1) == 1)
            line += c;
        ::close(out[0]);
        const std::string host =
            address.find(':') != std::string::npos ? "[" + address + "]:" : address + ":";
        const std::size_t at = line.find(host);
        if (at != std::string::npos)
            port_ = std::atoi(line.c_str() + at + host.size());
    }
    ~VirtualPrinterProcess() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 500 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualPrinterProcess(const VirtualPrinterProcess&) = delete;
    VirtualPrinterProcess& operator=(const VirtualPrinterProcess&) = delete;

    int Port() const { return port_; }

    // The bytes of job NUMBER once the printer has it whole; "" when it did not come within
    // the wait.
    std::string Job(int number) const {
        char name[32];
        std::snprintf(name, sizeof name, "jobs/job-%06d/", number);
        const std::string folder = dir_ / name;
        for (int i = 0; i < 1000; ++i) {
            const std::string meta = ReadFile(folder + "job.json");
            if (meta.find("\"receiving\":false") != std::string::npos ||
                meta.find("\"receiving\": false") != std::string::npos)
                return ReadFile(folder + "job.prn");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    // How many jobs the printer has been sent.
    int JobCount() const {
        int n = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "jobs", ec))
            n += entry.path().filename().string().starts_with("job-") ? 1 : 0;
        return n;
    }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A listening loopback socket whose connections a function of the test serves, one at a
// time, on a thread of its own.
class Peer {
  public:
    using Serve = std::function<void(int client, const std::atomic<bool>& stop)>;

    explicit Peer(Serve serve, int receiveBuffer = 0) : serve_(std::move(serve)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) != 1)
                    continue;
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                ++connections_;
                serve_(client, stop_);
                ::close(client);
            }
        });
    }
    ~Peer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int Port() const { return port_; }
    int Connections() const { return connections_; }

    // Reads what comes until the client closes or STOP.
    static std::string ReadAll(int client, const std::atomic<bool>& stop) {
        std::string got;
        char buffer[65536];
        while (!stop) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

  private:
    Serve serve_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace quern::test
