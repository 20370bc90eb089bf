// `quern serve` as the tests run it: the real program in a folder of its own, on a loopback
// port picked free, its address read from the line it says when it serves, stopped by the
// test (SIGTERM, or SIGKILL to play a crash).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/run.h"

extern char** environ;

namespace quern::test {

class ServiceProcess {
  public:
    // Starts `quern serve ARGS` in FOLDER with ENV entries ("NAME=value") added; its standard
    // error goes to FOLDER/serve-N.err.
    ServiceProcess(const std::string& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}) {
        static int runs = 0;
        errPath_ = folder + "/serve-" + std::to_string(++runs) + ".err";
        std::vector<std::string> argv = {QUERN_BINARY, "serve"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envStore = env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            const std::string_view name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& own : env)
                replaced = replaced || own.starts_with(name);
            if (!replaced)
                envStore.emplace_back(entry);
        }
        std::vector<char*> cenv;
        for (std::string& e : envStore)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        std::vector<char*> cargv;
        for (std::string& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder.c_str()) != 0)
                ::_exit(127);
            const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::execve(QUERN_BINARY, cargv.data(), cenv.data());
            ::_exit(127);
        }
        // "quern: Q910: serving on http://HOST:PORT"
        const std::regex address("Q910: .*http://(\\[[^\\]]+\\]|[^:/ ]+):([0-9]+)");
        for (int i = 0; i < 1500 && port_ == 0; ++i) {
            std::smatch m;
            const std::string err = Err();
            if (std::regex_search(err, m, address)) {
                host_ = m[1];
                port_ = std::stoi(m[2]);
                break;
            }
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                exited_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ServiceProcess() { Stop(SIGTERM); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int Port() const { return port_; }
    std::string Err() const { return ReadFile(errPath_); }
    httplib::Client Client() const {
        httplib::Client c(host_, port_);
        c.set_connection_timeout(10);
        c.set_read_timeout(60);
        c.set_write_timeout(60);
        return c;
    }
    // Sends SIGNAL, and goes on.
    void Signal(int signal) const {
        if (!exited_ && pid_ > 0)
            ::kill(pid_, signal);
    }
    // Sends SIGNAL and waits (at most a minute, then SIGKILL) for the end; the exit status
    // (128 + the signal when it was killed by one).
    int Stop(int signal) {
        if (!exited_ && pid_ > 0) {
            ::kill(pid_, signal);
            for (int i = 0; i < 3000 && ::waitpid(pid_, &status_, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (::waitpid(pid_, &status_, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status_, 0);
            }
            exited_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

  private:
    std::string errPath_;
    std::string host_ = "127.0.0.1";
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = 0;
    bool exited_ = false;
};

}  // namespace quern::test
