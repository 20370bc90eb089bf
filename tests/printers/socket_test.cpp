// Jobs sent straight to a printer's raw port: the virtual printer receives what the engine
// writes, byte for byte, over IPv4 and IPv6; each way a printer can fail ends the run with
// its own message, naming the printer and saying what was sent; a pool takes the first
// printer that answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/cups_scheduler.h"
#include "support/example_job.h"
#include "support/messages.h"
#include "support/printer_peers.h"
#include "support/run.h"

namespace quern::test {
namespace {

using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

std::string Uri(int port, const std::string& host = "127.0.0.1") {
    return "socket://" + host + ":" + std::to_string(port);
}

TEST(SocketPrinter, JobArrivesAsTheEngineWroteIt) {
    const ExampleJob example;
    const std::string want = example.Bytes();
    struct Case {
        const char* what;
        const char* address;
        const char* host;
        const char* query;
        std::vector<std::string> more;
    };
    const Case cases[] = {
        {"IPv4", "127.0.0.1", "127.0.0.1", "", {}},
        {"IPv4, waiting for the printer to close", "127.0.0.1", "127.0.0.1", "?waiteof=true", {}},
        {"IPv6", "::1", "[::1]", "", {}},
        {"after a clean check, as with a file", "127.0.0.1", "127.0.0.1", "", {"--check"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VirtualPrinterProcess printer(c.address);
        ASSERT_NE(printer.Port(), 0);
        const std::string uri = Uri(printer.Port(), c.host) + c.query;
        const RunResult r = example.Send(uri, c.more);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(IsSuccessLine(r.err, 3, uri));
        EXPECT_BYTES(want, printer.Job(1));
        EXPECT_EQ(printer.JobCount(), 1);
    }
}

// On a terminal the line said on success starts a line of its own after the progress line.
TEST(SocketPrinter, TheSuccessLineFollowsTheProgressLine) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) here";
    const ExampleJob big(400);
    const VirtualPrinterProcess printer;
    const std::string run = std::string("'") + QUERN_BINARY +
                            "' ./shipping.ini ./shipping.txt -o " + Uri(printer.Port());
    const std::string cmd =
        "cd '" + big.dir.Path() + "' && script -qec \"" + run + "\" /dev/null >log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string shown = ReadFile(big.dir / "log");
    EXPECT_NE(shown.find('\r'), std::string::npos) << "no progress line: " << shown;
    EXPECT_NE(shown.find("\nquern: 1200 "), std::string::npos) << shown;
}

// -q says nothing of where the job went; the job goes all the same.
TEST(SocketPrinter, QuietRunSaysNothing) {
    const ExampleJob example;
    const VirtualPrinterProcess printer("127.0.0.1");
    ASSERT_NE(printer.Port(), 0);
    const RunResult r = example.Send(Uri(printer.Port()), {"-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_BYTES(example.Bytes(), printer.Job(1));
}

// A check with findings sends nothing to the printer, and its summary names the printer.
TEST(SocketPrinter, CheckWithFindingsSendsNothing) {
    const ExampleJob example;
    std::filesystem::remove(example.dir / "logo.bmp");  // the image object finds no file
    const VirtualPrinterProcess printer("127.0.0.1");
    ASSERT_NE(printer.Port(), 0);
    const std::string uri = Uri(printer.Port());
    const RunResult r = example.Send(uri, {"--check"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_THAT(r.out, HasSubstr("(missing-file)"));
    EXPECT_THAT(r.out, HasSubstr(uri));
    EXPECT_EQ(printer.JobCount(), 0);
}

// A printer that fails: the run ends within the time-out with exit status 1 and the message
// of that failure, which names the printer and says when part of the job went.
TEST(SocketPrinter, EachFailureHasItsOwnMessageAndEndsWithinTheTimeOut) {
    const ExampleJob big(3000);  // some 28 MB: more than any socket buffers hold
    const int closed = FreeLoopbackPort();
    // Takes the connection and reads nothing, with a small receive window.
    Peer deaf(
        [](int, const std::atomic<bool>& stop) {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        },
        4096);
    // Reads the first 64 KiB and hangs up.
    Peer quitter([](int client, const std::atomic<bool>&) {
        char buffer[4096];
        std::size_t got = 0;
        while (got < 65536) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    });
    // Listens and never takes a connection: once its backlog is full, a new one is not
    // answered at all.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(silent, 0), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> backlog;
    for (int i = 0; i < 4; ++i) {
        backlog.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(backlog.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    struct Case {
        const char* what;
        int port;
        const char* code;
        bool partSent;
    };
    const Case cases[] = {
        {"port closed", closed, "Q519", false},
        {"connection never answered", ntohs(addr.sin_port), "Q511", false},
        {"printer never reads", deaf.Port(), "Q513", true},
        {"printer hangs up half-way", quitter.Port(), "Q512", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        const RunResult r = big.Send(Uri(c.port), {"--timeout", "2"});
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(IsMessage(r.err, c.code, {Uri(c.port)}));
        EXPECT_EQ(HoldsPiece(r.err, "job-incomplete"), c.partSent) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(deaf.Connections(), 1);
    EXPECT_EQ(quitter.Connections(), 1);
    for (const int fd : backlog)
        ::close(fd);
    ::close(silent);
}

// A record that cannot be read stops the job after megabytes of it went out: the message
// says so, and the printer sees the connection broken off rather than a job that ended.
TEST(SocketPrinter, JobStoppedPartWaySaysWhatWasSent) {
    const ExampleJob big(3000);
    big.dir.Write("shipping.txt", ReadFile(big.dir / "shipping.txt") + std::string("P\0\n", 3));
    const VirtualPrinterProcess printer;
    const RunResult r = big.Send(Uri(printer.Port()));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsMessage(r.err, "Q104", {"(" + Uri(printer.Port()) + ", "}));
    EXPECT_TRUE(HoldsPiece(r.err, "job-partly-sent")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_GT(printer.Job(1).size(), 0u);
    EXPECT_EQ(printer.JobCount(), 1);
}

// SIGTERM while the printer keeps the run waiting ends it as for a queue's job: at once, with
// the usual status and message.
TEST(SocketPrinter, TerminatedRunStopsWaitingForThePrinter) {
    const ExampleJob big(3000);
    Peer deaf(
        [](int, const std::atomic<bool>& stop) {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        },
        4096);
    const std::string script = "cd '" + big.dir.Path() +
                               "' && sh -c 'echo $$ >pid; exec \"$0\" ./shipping.ini "
                               "./shipping.txt -o " +
                               Uri(deaf.Port()) + " 2>err' '" QUERN_BINARY "'; echo $? >status";
    std::thread run([&] { EXPECT_EQ(std::system(script.c_str()), 0); });
    for (int i = 0; i < 200 && deaf.Connections() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string pid = ReadFile(big.dir / "pid");
    if (!pid.empty())
        ::kill(std::stoi(pid), SIGTERM);
    run.join();
    ASSERT_FALSE(pid.empty()) << "the run did not start";
    EXPECT_EQ(ReadFile(big.dir / "status"), "143\n");
    EXPECT_TRUE(IsMessage(ReadFile(big.dir / "err"), "Q901", {"SIGTERM"}));
}

TEST(SocketPrinter, PoolPrintsOnTheFirstPrinterThatAnswersAndSaysWhich) {
    const ExampleJob example;
    const VirtualPrinterProcess printer;
    const VirtualPrinterProcess second;
    const std::string closed = Uri(FreeLoopbackPort());
    const std::string open = Uri(printer.Port());
    const RunResult r = example.Send(closed + "," + open + "," + Uri(second.Port()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsSuccessLine(r.err, 3, open));
    EXPECT_EQ(r.out, "");
    EXPECT_BYTES(example.Bytes(), printer.Job(1));
    EXPECT_EQ(second.JobCount(), 0);
}

// A printer that took part of the job and failed is reported, and the job goes nowhere
// else: it may print there. --failover-after-error sends it on all the same.
TEST(SocketPrinter, PoolNeverSendsAJobTwiceUnlessAsked) {
    const ExampleJob big(3000);
    Peer quitter([](int client, const std::atomic<bool>&) {
        char buffer[4096];
        ::recv(client, buffer, sizeof buffer, 0);
    });
    const VirtualPrinterProcess printer;
    const std::string pool = Uri(quitter.Port()) + "," + Uri(printer.Port());
    RunResult r = big.Send(pool, {"--timeout", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(Uri(quitter.Port())));
    EXPECT_TRUE(HoldsPiece(r.err, "job-incomplete")) << r.err;
    EXPECT_EQ(printer.JobCount(), 0);

    r = big.Send(pool, {"--timeout", "5", "--failover-after-error"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsSuccessLine(r.err, 3000 * 3, Uri(printer.Port())));
    const std::string whole = big.Bytes();
    EXPECT_EQ(printer.Job(1).size(), whole.size());

    // Records from a pipe are read once, and kept for the next printer.
    const std::string script = "cd '" + big.dir.Path() +
                               "' && cat shipping.txt | '" QUERN_BINARY "' ./shipping.ini - -o " +
                               pool + " --failover-after-error >out 2>err; echo $? >status";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(ReadFile(big.dir / "status"), "0\n") << ReadFile(big.dir / "err");
    EXPECT_BYTES(whole, printer.Job(2));
}

}  // namespace
}  // namespace quern::test
