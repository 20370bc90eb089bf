// Net-SNMP's snmpd as a printer's SNMP agent for the tests: started on a free loopback UDP
// port with its own configuration only (-C), the host's printer and device tables turned off
// (-I -hr_print,hr_device), and a pass script that serves the Host Resources and Printer MIB
// values the test sets.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ports.h"
#include "support/run.h"

extern char** environ;

namespace quern::test {

inline const std::string kSnmpd = "/usr/sbin/snmpd";

// Answers snmpd's "pass" questions (-g OID, -n OID) from the file of values beside it: one
// line "OID TYPE VALUE" each.
inline constexpr const char* kPassScript = R"(import os, sys
values = {}
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "values.txt")) as f:
    for line in f:
        oid, kind, value = line.rstrip("\n").split(" ", 2)
        values[tuple(int(p) for p in oid.strip(".").split("."))] = (kind, value)
if len(sys.argv) < 3:
    sys.exit(0)
asked = tuple(int(p) for p in sys.argv[2].strip(".").split("."))
if sys.argv[1] == "-g":
    found = asked if asked in values else None
elif sys.argv[1] == "-n":
    later = sorted(o for o in values if o > asked)
    found = later[0] if later else None
else:
    found = None
if found is not None:
    kind, value = values[found]
    print("." + ".".join(str(p) for p in found))
    print(kind)
    print(value)
)";

// The agent's values by OID: {type as snmpd's pass takes it, value}.
using SnmpValues = std::map<std::string, std::pair<std::string, std::string>>;

class SnmpAgent {
  public:
    // Empty when the agent answers, else why not.
    std::string Start(const SnmpValues& values) {
        if (::access(kSnmpd.c_str(), X_OK) != 0)
            return kSnmpd + " is not installed (scripts/install-deps installs snmpd)";
        port_ = FreeLoopbackPort(SOCK_DGRAM);
        dir_.Write("pass.py", kPassScript);
        Set(values);
        std::string conf = "rocommunity public 127.0.0.1\nrocommunity6 public ::1\n";
        for (const char* subtree :
             {".1.3.6.1.2.1.25.3.2", ".1.3.6.1.2.1.25.3.5", ".1.3.6.1.2.1.43"})
            conf +=
                std::string("pass ") + subtree + " /usr/bin/python3 " + (dir_ / "pass.py") + "\n";
        dir_.Write("snmpd.conf", conf);
        std::vector<std::string> argv = {
            kSnmpd,
            "-f",
            "-C",
            "-c",
            dir_ / "snmpd.conf",
            "-I",
            "-hr_print,hr_device",
            "-Lf",
            dir_ / "snmpd.log",
            "udp:127.0.0.1:" + std::to_string(port_) + ",udp6:[::1]:" + std::to_string(port_)};
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir_.Path(),
                                        "MIBS=", "HOME=" + dir_.Path(), "PATH=/usr/bin:/bin"};
        std::vector<char*> cenv;
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = dir_ / "snmpd.out";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int err =
            ::posix_spawn(&pid_, kSnmpd.c_str(), &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0) {
            pid_ = -1;
            return "cannot start snmpd";
        }
        // Answers once a status question gets through.
        for (int i = 0; i < 100; ++i) {
            const RunResult r = RunQuern({"--status", Uri(), "--timeout", "1"});
            if (r.status == 0 || r.status == 4)
                return {};
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return "snmpd ended at start: " + ReadFile(dir_ / "snmpd.out") +
                       ReadFile(dir_ / "snmpd.log");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "snmpd did not answer: " + ReadFile(dir_ / "snmpd.log");
    }
    ~SnmpAgent() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 250 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The values the agent serves from now on.
    void Set(const SnmpValues& values) const {
        std::string text;
        for (const auto& [oid, value] : values)
            text += oid + " " + value.first + " " + value.second + "\n";
        dir_.Write("values.next", text);
        std::filesystem::rename(dir_ / "values.next", dir_ / "values.txt");
    }

    int Port() const { return port_; }
    // A socket printer on PRINTERPORT whose status this agent tells, on HOST (127.0.0.1 or
    // [::1]).
    std::string Uri(int printerPort = 9, const std::string& host = "127.0.0.1") const {
        return "socket://" + host + ":" + std::to_string(printerPort) +
               "?snmp-port=" + std::to_string(port_);
    }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace quern::test
