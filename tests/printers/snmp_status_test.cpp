// A socket printer's status over SNMP, from the test's own snmpd playing a printer that is
// out of labels, open, or ready: --status reports the conditions by their keywords with the
// printer's words, and --require-ready sends nothing to a printer that is not ready.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/example_job.h"
#include "support/messages.h"
#include "support/printer_peers.h"
#include "support/snmp_agent.h"

namespace quern::test {
namespace {

const std::string kPrinterStatus = ".1.3.6.1.2.1.25.3.5.1.1.1";
const std::string kErrorState = ".1.3.6.1.2.1.25.3.5.1.2.1";
const std::string kDeviceStatus = ".1.3.6.1.2.1.25.3.2.1.5.1";
const std::string kAlertCode = ".1.3.6.1.2.1.43.18.1.1.7.1.1";
const std::string kAlertText = ".1.3.6.1.2.1.43.18.1.1.8.1.1";

// The printer ready, out of labels, or with its head open (alert codes 808
// inputMediaSupplyEmpty, 501 doorOpen).
const SnmpValues kReady = {{kPrinterStatus, {"integer", "3"}},
                           {kErrorState, {"octet", "00 00"}},
                           {kDeviceStatus, {"integer", "2"}}};
const SnmpValues kPaperOut = {{kPrinterStatus, {"integer", "1"}},
                              {kErrorState, {"octet", "40 00"}},
                              {kDeviceStatus, {"integer", "5"}},
                              {kAlertCode, {"integer", "808"}},
                              {kAlertText, {"string", "Out of labels"}}};
const SnmpValues kDoorOpen = {{kPrinterStatus, {"integer", "1"}},
                              {kErrorState, {"octet", "08 00"}},
                              {kDeviceStatus, {"integer", "5"}},
                              {kAlertCode, {"integer", "501"}},
                              {kAlertText, {"string", "Print head open"}}};

class SnmpPrinter : public testing::Test {
  protected:
    void SetUp() override {
        const std::string broken = agent_.Start(kReady);
        if (::access(kSnmpd.c_str(), X_OK) != 0)
            GTEST_SKIP() << broken;
        ASSERT_EQ(broken, "");
    }
    SnmpAgent agent_;
};

TEST_F(SnmpPrinter, StatusNamesEachConditionWithThePrintersWords) {
    struct Case {
        const char* what;
        const SnmpValues* values;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"ready", &kReady, 0, "idle\n"},
        {"out of labels", &kPaperOut, 4, "stopped\nmedia-empty\tOut of labels\n"},
        {"head open", &kDoorOpen, 4, "stopped\ndoor-open\tPrint head open\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        agent_.Set(*c.values);
        for (const char* host : {"127.0.0.1", "[::1]"}) {
            const RunResult r = RunQuern({"--status", agent_.Uri(9, host)});
            EXPECT_EQ(r.status, c.status) << host << ": " << r.err;
            EXPECT_EQ(r.out, c.out) << host;
        }
    }
    // A community the agent does not know gets no answer.
    const RunResult r =
        RunQuern({"--status", agent_.Uri() + "&community=nosuch", "--timeout", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsMessage(r.err, "Q517", {"nosuch"}));
}

TEST_F(SnmpPrinter, RequireReadySendsNothingToAPrinterThatIsNotReady) {
    const ExampleJob example;
    const VirtualPrinterProcess printer;
    const std::string uri = agent_.Uri(printer.Port());
    for (const SnmpValues* values : {&kPaperOut, &kDoorOpen}) {
        agent_.Set(*values);
        const RunResult r = example.Send(uri, {"--require-ready"});
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_TRUE(IsMessage(r.err, "Q520", {uri}));
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(printer.JobCount(), 0);

    // A pool passes a printer that is not ready by, and says nothing went to it.
    std::atomic<std::size_t> received{0};
    Peer first([&](int client, const std::atomic<bool>& stop) {
        received += Peer::ReadAll(client, stop).size();
    });
    const std::string second =
        "socket://127.0.0.1:" + std::to_string(printer.Port()) + "?snmp=false";
    const RunResult pooled = example.Send(agent_.Uri(first.Port()) + "," + second);
    EXPECT_EQ(pooled.status, 0) << pooled.err;
    EXPECT_TRUE(IsSuccessLine(pooled.err, 3, second));
    EXPECT_EQ(pooled.out, "");
    EXPECT_BYTES(example.Bytes(), printer.Job(1));
    EXPECT_EQ(received, 0u);

    agent_.Set(kReady);
    const RunResult r = example.Send(uri, {"--require-ready", "--wait=30"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES(example.Bytes(), printer.Job(2));
}

}  // namespace
}  // namespace quern::test
