// The print service as its clients meet it: `quern serve` started as a process of its own (on
// a loopback port picked by the service), stopped or killed by the test, and a small HTTP
// client of its JSON API with a time-out on every request.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/run.h"

extern char** environ;

namespace quern::test {

// `quern serve ARGS` with --listen 127.0.0.1:0 unless ARGS say where, its standard error kept
// in a file of the test's; the address is read from the line the service writes at start.
class ServiceProcess {
  public:
    explicit ServiceProcess(std::vector<std::string> args, const std::string& cwd = "",
                            const std::vector<std::string>& env = {}) {
        bool listens = false;
        for (const std::string& a : args)
            listens = listens || a == "--listen";
        if (!listens)
            args.insert(args.end(), {"--listen", "127.0.0.1:0"});
        args.insert(args.begin(), {QUERN_BINARY, "serve"});
        // Everything the child needs is made before the fork: the test may run threads.
        std::vector<std::string> environment = {"LANG=en_US.UTF-8", "LANGUAGE=en"};
        environment.insert(environment.end(), env.begin(), env.end());
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& mine : environment)
                replaced = replaced || mine.starts_with(name);
            if (!replaced)
                environment.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string errPath = dir_ / "stderr";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2(in, 0);
            ::dup2(err, 1);
            ::dup2(err, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // "quern: Q910: serving on http://127.0.0.1:PORT"
        const std::regex serving("Q910: [^\n]*http://([^ \n/]+):([0-9]+)");
        for (int i = 0; i < 1500 && Running(); ++i) {
            std::smatch m;
            const std::string err = Err();
            if (std::regex_search(err, m, serving)) {
                host_ = m[1].str();
                port_ = std::stoi(m[2].str());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ServiceProcess() { Stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // 0 when the service did not say where it serves (it failed to start: see Err()).
    int Port() const { return port_; }
    const std::string& Host() const { return host_; }
    std::string Url() const { return "http://" + host_ + ":" + std::to_string(port_); }
    std::string Err() const { return ReadFile(dir_ / "stderr"); }

    bool Running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    // Kills the service at once, as a power cut would: nothing of it runs after.
    void Kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        Reap(std::chrono::seconds(10));
    }
    // An orderly stop (SIGTERM), SIGKILL when it has not ended within WAIT. The exit
    // status, as a shell tells it (128 + the signal).
    int Stop(std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!Reap(wait)) {
                ::kill(pid_, SIGKILL);
                Reap(std::chrono::seconds(10));
            }
        }
        return exitStatus_;
    }

  private:
    bool Reap(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (Running()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    TempDir dir_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::string host_;
    int port_ = 0;
};

struct Answer {
    int status = 0;  // 0: no answer (refused, cut off, timed out)
    std::string body;
    std::string location;
    nlohmann::json Json() const {
        return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    }
};

// One client connection to a service; not shared between threads.
class ServiceClient {
  public:
    ServiceClient(const std::string& host, int port, std::string token = "")
        : client_(host, port), token_(std::move(token)) {
        client_.set_connection_timeout(5, 0);
        client_.set_read_timeout(30, 0);
        client_.set_write_timeout(30, 0);
        client_.set_keep_alive(true);
    }
    explicit ServiceClient(const ServiceProcess& service, std::string token = "")
        : ServiceClient(service.Host(), service.Port(), std::move(token)) {}

    Answer Get(const std::string& path) { return Take(client_.Get(path.c_str(), Headers({}))); }
    Answer Post(const std::string& path, const nlohmann::json& body,
                const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return Take(client_.Post(path.c_str(), Headers(headers), body.dump(), "application/json"));
    }
    // The job, once it is in one of STATES; none when it is not within WAIT.
    std::optional<nlohmann::json> WaitFor(std::int64_t id, const std::vector<std::string>& states,
                                          std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        do {
            const Answer a = Get("/v1/jobs/" + std::to_string(id));
            if (a.status == 200) {
                nlohmann::json job = a.Json();
                for (const std::string& s : states) {
                    if (job.value("state", "") == s)
                        return job;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }

  private:
    httplib::Headers Headers(const std::vector<std::pair<std::string, std::string>>& more) const {
        httplib::Headers h(more.begin(), more.end());
        if (!token_.empty())
            h.emplace("Authorization", "Bearer " + token_);
        return h;
    }
    static Answer Take(const httplib::Result& r) {
        Answer a;
        if (!r)
            return a;
        a.status = r->status;
        a.body = r->body;
        a.location = r->get_header_value("Location");
        return a;
    }

    httplib::Client client_;
    std::string token_;
};

}  // namespace quern::test
