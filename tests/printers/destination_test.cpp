// Destination URIs as the command line takes them apart, and the command line's rules for
// printers reached directly.
#include "printers/destination.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/messages.h"
#include "support/run.h"

namespace quern::test {
namespace {

using testing::HasSubstr;

// A parse yields either a destination or a mistake, and each row checks that the right one of the
// two is filled in.
TEST(Destination, UrisAreTakenApartOrRefusedWithTheirReason) {
    struct Case {
        const char* uri;
        const char* host;  // nullptr: refused
        int port;
        const char* path;
        const char* reason;  // the code of the reason, when refused
    };
    // Rows 0, 3 and 5 leave the port out and get their scheme's default: 9100, 631 or 515. An IPP
    // path keeps its leading slash, while an LPD queue name loses it. Ports run from 1 to 65535,
    // and a colon with nothing after it (row 8) is refused instead of taking the default.
    const Case cases[] = {
        /* 0*/ {"socket://printer", "printer", 9100, "", ""},
        /* 1*/ {"SOCKET://10.0.0.5:9101", "10.0.0.5", 9101, "", ""},
        /* 2*/ {"socket://[::1]:9100/", "::1", 9100, "", ""},
        /* 3*/ {"ipp://h/printers/lab", "h", 631, "/printers/lab", ""},
        /* 4*/ {"ipps://h:8443/ipp/print", "h", 8443, "/ipp/print", ""},
        /* 5*/ {"lpd://h/labels", "h", 515, "labels", ""},
        /* 6*/ {"socket://h:0", nullptr, 0, "", "uri-port"},
        /* 7*/ {"socket://h:65536", nullptr, 0, "", "uri-port"},
        /* 8*/ {"socket://h:", nullptr, 0, "", "uri-port"},
        /* 9*/ {"socket://:9100", nullptr, 0, "", "uri-host"},
        /*10*/ {"socket://[::1", nullptr, 0, "", "uri-host"},
        /*11*/ {"socket://h/x", nullptr, 0, "", "uri-socket-path"},
        /*12*/ {"ipp://h", nullptr, 0, "", "uri-ipp-path"},
        /*13*/ {"lpd://h/a/b", nullptr, 0, "", "uri-lpd-queue"},
        /*14*/ {"lpd://h/", nullptr, 0, "", "uri-lpd-queue"},
        /*15*/ {"lpd://h/q\nx", nullptr, 0, "", "uri-blank"},
        /*16*/ {"ipp://h/p\r\nX-Evil: 1", nullptr, 0, "", "uri-blank"},
        /*17*/ {"socket://user@h", nullptr, 0, "", "uri-user"},
        /*18*/ {"socket://h?waiteof=maybe", nullptr, 0, "", "uri-setting"},
        /*19*/ {"socket://h?colour=red", nullptr, 0, "", "uri-setting"},
        /*20*/ {"ipp://h/p?waiteof=true", nullptr, 0, "", "uri-setting"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << c.uri);
        const ParsedDestination parsed = ParseDestination(c.uri);
        if (c.host == nullptr) {
            EXPECT_FALSE(parsed.destination);
            // Must be an ASSERT, since the lines below dereference the mistake.
            ASSERT_TRUE(parsed.mistake);
            EXPECT_EQ(parsed.mistake->Code(), "Q030");
            EXPECT_EQ(parsed.mistake->Part("uri"), c.uri);
            EXPECT_EQ(parsed.mistake->Part("reason"), c.reason);
            // A refused row has no destination, so the checks below must not run for it.
            continue;
        }
        ASSERT_TRUE(parsed.destination) << parsed.mistake->Text();
        EXPECT_EQ(parsed.destination->host, c.host);
        EXPECT_EQ(parsed.destination->port, c.port);
        EXPECT_EQ(parsed.destination->path, c.path);
    }
    // waiteof is accepted here but refused for ipp in row 20: which settings are allowed depends
    // on the scheme. snmp-port is kept apart from the printing port.
    const auto d = ParseDestination("socket://h?waiteof=true&community=labs&snmp-port=1161");
    ASSERT_TRUE(d.destination);
    EXPECT_TRUE(d.destination->waitEof);
    EXPECT_EQ(d.destination->community, "labs");
    EXPECT_EQ(d.destination->snmpPort, 1161);
    // The split is at commas only, so the colons inside the brackets survive, and a plain queue
    // name such as lab may stand among URIs.
    EXPECT_EQ(SplitPool("socket://[::1]:1,lab,ipp://h/p"),
              (std::vector<std::string>{"socket://[::1]:1", "lab", "ipp://h/p"}));
}

// Each row runs the program itself, and a mistake in the arguments must end it with status 2.
TEST(Destination, CommandLineMistakes) {
    struct Case {
        std::vector<std::string> args;
        const char* code;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {{"-o", "socket://h:99999"}, "Q030", {"socket://h:99999"}},
        {{"-o", "socket://a,lab"}, "Q030", {"lab"}},
        {{"-P", "lab,,socket://b"}, "Q031", {"'lab,,socket://b'"}},
        {{"--timeout", "0", "-o", "socket://h"}, "Q013", {"--timeout", "'0'"}},
        {{"--wait=x", "-o", "socket://h"}, "Q013", {"--wait", "'x'"}},
        {{"--wait", "-o", "job.prn"}, "Q034", {}},
        {{"--require-ready", "--preview", "dir"}, "Q034", {}},
        {{"-o", "socket://h", "-P", "lab"}, "Q033", {}},
        {{"-o", "job.prn", "-P", "socket://h"}, "Q033", {}},
        {{"-o", "socket://h", "--preview", "dir"}, "Q033", {}},
        {{"--status", "lab", "layout.ini"}, "Q035", {}},
        {{"--status", "ipp://h"}, "Q030", {"ipp://h"}},
        {{"--status", ""}, "Q032", {}},
    };
    for (const Case& c : cases) {
        // Reads the second argument, so every row needs at least two; an empty one, as in the last
        // row, still counts.
        SCOPED_TRACE(c.args[1]);
        const RunResult r = RunQuern(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(IsMessage(r.err, c.code, c.parts));
    }
}

}  // namespace
}  // namespace quern::test
