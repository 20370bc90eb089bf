// Jobs sent over IPP to the test's own print server (a raw queue whose device is the virtual
// printer) and over LPD to a small line printer daemon of the test; the status of a stopped
// queue; refusals that name the printer.
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/cups_scheduler.h"
#include "support/example_job.h"
#include "support/messages.h"
#include "support/printer_peers.h"

namespace quern::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The job's id at the end of the line said on success ("... (job 12)"); 0 when it has none.
int JobIdOf(const std::string& err) {
    const std::size_t close = err.rfind(')');
    const std::size_t space = close == std::string::npos ? close : err.rfind(' ', close);
    if (space == std::string::npos)
        return 0;
    return std::atoi(err.substr(space + 1, close - space - 1).c_str());
}

class IppPrinter : public CupsQueues {
  protected:
    static std::string Uri(const std::string& queue) {
        return "ipp://127.0.0.1:" + std::to_string(Cups().Port()) + "/printers/" + queue;
    }
    static RunResult Lpstat(const std::string& queue) {
        return RunProgram("/usr/bin/lpstat", {"-h", Cups().Socket(), "-o", queue}, "",
                          Cups().Environment());
    }
};

TEST_F(IppPrinter, JobArrivesAsTheEngineWroteItAndTheWaitSeesItComplete) {
    const ExampleJob example;
    const VirtualPrinterProcess printer;
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "vp", "-E", "-v",
                                     "socket://127.0.0.1:" + std::to_string(printer.Port())}),
              "");
    // Straight to the printer's IPP address, then through the queue name.
    const RunResult direct = example.Send(Uri("vp"), {"--wait=60"}, Cups().Environment());
    EXPECT_EQ(direct.status, 0) << direct.err << Cups().LogTail();
    EXPECT_GT(JobIdOf(direct.err), 0) << direct.err;
    EXPECT_TRUE(IsSuccessLine(direct.err, 3, Uri("vp"), JobIdOf(direct.err))) << direct.err;
    EXPECT_EQ(direct.out, "");
    EXPECT_BYTES(example.Bytes(), printer.Job(1));
    const RunResult queued = example.Send("", {"-P", "vp", "--wait=60"}, Cups().Environment());
    EXPECT_EQ(queued.status, 0) << queued.err;
    EXPECT_GT(JobIdOf(queued.err), 0) << queued.err;
    EXPECT_TRUE(IsSuccessLine(queued.err, 3, "vp", JobIdOf(queued.err))) << queued.err;
    EXPECT_EQ(queued.out, "");
    EXPECT_BYTES(example.Bytes(), printer.Job(2));
    // Encrypted: the server makes a certificate of its own, which the client takes.
    std::string secure = Uri("vp");
    secure.replace(0, 3, "ipps");
    const RunResult tls = example.Send(secure, {"--wait=60"}, Cups().Environment());
    EXPECT_EQ(tls.status, 0) << tls.err << Cups().LogTail();
    EXPECT_BYTES(example.Bytes(), printer.Job(3));
    Cups().Tool(kLpadmin, {"-x", "vp"});
}

TEST_F(IppPrinter, StoppedQueueIsNotReadyAndGetsNothing) {
    const ExampleJob example;
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "stopq", "-E", "-v",
                                     "socket://127.0.0.1:" + std::to_string(Printer().Port())}),
              "");
    ASSERT_EQ(Cups().Tool("/usr/sbin/cupsdisable", {"stopq"}), "");
    for (const std::string& dest : {std::string("stopq"), Uri("stopq")}) {
        SCOPED_TRACE(dest);
        const RunResult r = RunQuern({"--status", dest}, "", Cups().Environment());
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "stopped");
        EXPECT_THAT(r.out, HasSubstr("\npaused"));
    }
    const RunResult ready = RunQuern({"--status", "lab"}, "", Cups().Environment());
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_EQ(ready.out, "idle\n");

    // --require-ready sends nothing, through the queue or straight to the printer.
    for (const std::vector<std::string>& to :
         {std::vector<std::string>{"-P", "stopq"}, std::vector<std::string>{"-o", Uri("stopq")}}) {
        SCOPED_TRACE(to[1]);
        std::vector<std::string> args = to;
        args.push_back("--require-ready");
        const RunResult r = example.Send("", args, Cups().Environment());
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_TRUE(IsMessage(r.err, "Q520", {to[1], "paused"}));
        EXPECT_EQ(Lpstat("stopq").out, "");
    }
    Cups().Tool(kLpadmin, {"-x", "stopq"});
}

// A queue whose printer never finishes a job: the wait runs out (6), or sees the job
// cancelled (5).
TEST_F(IppPrinter, WaitTellsATimedOutFromACancelledJob) {
    const ExampleJob example;
    // Never finishes a job: holds each connection until the test lets it go.
    std::atomic<bool> letGo{false};
    Peer stuck([&](int, const std::atomic<bool>& stop) {
        while (!stop && !letGo)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        letGo = false;
    });
    ASSERT_EQ(Cups().Tool(kLpadmin, {"-p", "stuck", "-E", "-v",
                                     "socket://127.0.0.1:" + std::to_string(stuck.Port())}),
              "");
    RunResult r = example.Send("", {"-P", "stuck", "--wait=1"}, Cups().Environment());
    EXPECT_EQ(r.status, 6) << r.err;
    // Where the job went is said before the wait, with the job's number to look it up by.
    const std::string sent = r.err.substr(0, r.err.find('\n') + 1);
    EXPECT_TRUE(IsSuccessLine(sent, 3, "stuck", JobIdOf(sent))) << r.err;
    EXPECT_GT(JobIdOf(sent), 0) << r.err;
    EXPECT_TRUE(IsMessage(r.err.substr(sent.size()), "Q523", {"stuck"})) << r.err;
    Cups().Tool("/usr/bin/cancel", {"-a", "stuck"});
    letGo = true;

    std::thread cancel([&] {
        for (int i = 0; i < 200 && stuck.Connections() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Cups().Tool("/usr/bin/cancel", {"-a", "stuck"});
    });
    r = example.Send(Uri("stuck"), {"--wait=30"}, Cups().Environment());
    cancel.join();
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_TRUE(IsMessage(r.err.substr(r.err.find('\n') + 1), "Q522", {Uri("stuck")})) << r.err;
    Cups().Tool(kLpadmin, {"-x", "stuck"});
}

TEST_F(IppPrinter, RefusalNamesThePrinter) {
    const ExampleJob example;
    const RunResult r = example.Send(Uri("nosuch"), {}, Cups().Environment());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsMessage(r.err, "Q516", {Uri("nosuch")}));
    EXPECT_FALSE(HoldsPiece(r.err, "job-incomplete")) << r.err;
    EXPECT_EQ(r.out, "");

    // In a pool, the next printer takes the job the first refused whole.
    const RunResult pooled = example.Send("", {"-P", Uri("nosuch") + ",lab"}, Cups().Environment());
    EXPECT_EQ(pooled.status, 0) << pooled.err;
    EXPECT_GT(JobIdOf(pooled.err), 0) << pooled.err;
    EXPECT_TRUE(IsSuccessLine(pooled.err, 3, "lab", JobIdOf(pooled.err))) << pooled.err;
    EXPECT_EQ(pooled.out, "");
    EXPECT_BYTES(example.Bytes(), NextJob());
}

// An IPP printer that takes the connection and never answers: the run gives up after the
// time-out, names the printer and says the job went out incomplete.
TEST(IppSilentPrinter, GivesUpAfterTheTimeOut) {
    const ExampleJob example;
    Peer silent([](int, const std::atomic<bool>& stop) {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(silent.Port()) + "/ipp/print";
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = example.Send(uri, {"--timeout", "1"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsMessage(r.err, "Q514", {uri, "(1 "}));
    EXPECT_TRUE(HoldsPiece(r.err, "job-incomplete")) << r.err;
    EXPECT_EQ(r.out, "");
}

// A line printer daemon (RFC 1179) that keeps the queue name, the control file and the data
// file of every job, or refuses at the command given.
struct LpdReceiver {
    std::string queue;
    std::string control;
    std::string data;
    int refuseCommand = 0;  // 0: refuses nothing; N: answers the Nth command with 1

    static bool ReadLine(int fd, std::string& line) {
        line.clear();
        char c;
        for (int i = 0; i < 4096; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1 || ::recv(fd, &c, 1, 0) != 1)
                return false;
            if (c == '\n')
                return true;
            line += c;
        }
        return false;
    }
    static bool ReadBytes(int fd, std::size_t n, std::string& bytes) {
        bytes.clear();
        char buffer[65536];
        while (bytes.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return false;
            const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - bytes.size()), 0);
            if (got <= 0)
                return false;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    void Serve(int fd) {
        int command = 0;
        const auto answer = [&](bool ok) {
            const char byte = ok ? '\0' : '\1';
            ::send(fd, &byte, 1, MSG_NOSIGNAL);
            return ok;
        };
        std::string line;
        if (!ReadLine(fd, line) || line.empty() || line[0] != '\x02' ||
            !answer(++command != refuseCommand))
            return;
        queue = line.substr(1);
        while (ReadLine(fd, line) && line.size() > 1 && answer(++command != refuseCommand)) {
            const std::size_t size = std::stoul(line.substr(1));
            std::string bytes;
            if (!ReadBytes(fd, size + 1, bytes) || bytes.back() != '\0')
                return;
            bytes.pop_back();
            (line[0] == '\x02' ? control : data) = bytes;
            answer(true);
        }
    }
};

TEST(LpdPrinter, DaemonGetsTheJobWithAControlFileOfPlainLinesOrRefusesIt) {
    const ExampleJob example;
    const std::string want = example.Bytes();
    LpdReceiver receiver;
    std::atomic<int> refuse{0};
    Peer daemon([&](int client, const std::atomic<bool>&) {
        receiver = LpdReceiver{};
        receiver.refuseCommand = refuse;
        receiver.Serve(client);
    });
    const std::string uri = "lpd://127.0.0.1:" + std::to_string(daemon.Port()) + "/labels";

    // A title that tries to add a line of its own to the control file.
    RunResult r = example.Send(uri, {"--title", "Ship\nPmallory\x01"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsSuccessLine(r.err, 3, uri));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(receiver.queue, "labels");
    EXPECT_BYTES(want, receiver.data);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < receiver.control.size();) {
        const std::size_t end = receiver.control.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the control file ends with a line feed";
        lines.push_back(receiver.control.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty());
        for (const char c : line)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << Readable(line);
    }
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0][0], 'H');
    EXPECT_EQ(lines[1][0], 'P');
    EXPECT_EQ(lines[2], "JShip_Pmallory_");
    EXPECT_THAT(lines, testing::Contains(testing::StartsWith("ldfA")));
    EXPECT_THAT(lines, Not(testing::Contains("Pmallory")));

    // Refused at the queue, at the data file, at the control file: the printer is named,
    // and what went before the refusal is said.
    struct Case {
        int command;
        bool partSent;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.command);
        refuse = c.command;
        r = example.Send(uri);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(IsMessage(r.err, "Q516", {uri}));
        EXPECT_EQ(HoldsPiece(r.err, "job-incomplete"), c.partSent) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace quern::test
