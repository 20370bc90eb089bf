// The settings of `quern serve`: options over the configuration file, and every mistake
// refused with its code before anything is opened.
#include "service/service_settings.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/run.h"

namespace quern::test {
namespace {

TEST(ServiceSettings, CommandLineWinsOverTheFileAndPrintersMergeByName) {
    TempDir dir;
    const std::string config = dir.Write("serve.conf",
                                         "# the dock\n"
                                         "listen = 0.0.0.0:9000\n"
                                         "layouts = /srv/layouts\n"
                                         "printer = dock-1 = socket://10.0.0.5:9100\n"
                                         "printer = dock-2=office-queue\n"
                                         "token = from-file\n"
                                         "max-body = 1024\n");
    const ServiceSettings s =
        ReadServiceSettings({"--config", config, "--listen", "127.0.0.1:0",
                             "--printer=dock-1=file:/tmp/x.prn", "--state-dir", "/var/lib/q"},
                            "from-env");
    EXPECT_EQ(s.listen.host, "127.0.0.1");
    EXPECT_EQ(s.listen.port, 0);
    EXPECT_EQ(s.layouts, "/srv/layouts");
    EXPECT_EQ(s.stateDir, "/var/lib/q");
    EXPECT_EQ(s.token, "from-file");  // the file's token, over $QUERN_TOKEN
    EXPECT_EQ(s.maxBody, 1024);
    ASSERT_EQ(s.printers.size(), 2u);
    EXPECT_EQ(s.printers[0].name, "dock-1");
    EXPECT_EQ(s.printers[0].destination, "file:/tmp/x.prn");
    EXPECT_EQ(s.printers[1].destination, "office-queue");

    const ServiceSettings defaults = ReadServiceSettings({}, nullptr);
    EXPECT_EQ(defaults.listen.port, 8631);
    EXPECT_EQ(defaults.layouts, "./layouts");
    EXPECT_EQ(defaults.stateDir, "./quern-state");
    EXPECT_EQ(defaults.database, "");
    EXPECT_EQ(defaults.maxBody, 16 << 20);
    EXPECT_EQ(ReadServiceSettings({}, "env-token").token, "env-token");
}

TEST(ServiceSettings, RefusesEachMistakeWithItsCode) {
    TempDir dir;
    const std::string badLine = dir.Write("bad.conf", "listen = 1\nprint = x=y\n");
    const struct {
        std::vector<std::string> args;
        const char* code;
    } cases[] = {
        {{"--lisen", "1"}, "Q911"},
        {{"stray"}, "Q911"},
        {{"--listen"}, "Q912"},
        {{"--listen", "[::1]"}, "Q913"},
        {{"--max-body", "0"}, "Q913"},
        {{"--max-body", "12k"}, "Q913"},
        {{"--layouts="}, "Q913"},
        {{"--instance", "../x"}, "Q913"},
        {{"--token", "two words"}, "Q913"},
        {{"--token", "a;b"}, "Q913"},
        {{"--config", dir / "missing.conf"}, "Q914"},
        {{"--config", badLine}, "Q915"},
        {{"--printer", "dock"}, "Q916"},
        {{"--printer", "../dock=q"}, "Q916"},
        {{"--printer", "dock=a/b"}, "Q916"},
        {{"--printer", "dock=socket://"}, "Q030"},
        {{"--listen", "0.0.0.0:8631"}, "Q917"},
        {{"--listen", "[::]:8631", "--token", ""}, "Q917"},
    };
    for (const auto& c : cases) {
        try {
            ReadServiceSettings(c.args, nullptr);
            ADD_FAILURE() << c.args[0] << ": no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.args[0] << ": " << e.what();
        }
    }
    // Beyond loopback with a token is fine.
    EXPECT_EQ(ReadServiceSettings({"--listen", "0.0.0.0:1"}, "secret").listen.host, "0.0.0.0");
    try {
        ReadServiceSettings({"--config", badLine}, nullptr);
    } catch (const QuernError& e) {
        EXPECT_EQ(e.Part("line"), "2");
    }
}

TEST(ServiceSettings, SafeNames) {
    for (const char* name : {"shipping", "dock-1", "a.b", "label_2", "名前"})
        EXPECT_TRUE(IsSafeName(name)) << name;
    for (const std::string& name :
         {std::string(), std::string(".hidden"), std::string("a/b"), std::string("a\\b"),
          std::string("a..b"), std::string(".."), std::string("a\0b", 3), std::string("a\nb"),
          std::string(201, 'x')})
        EXPECT_FALSE(IsSafeName(name)) << name;
}

}  // namespace
}  // namespace quern::test
