/*
 * Checks the single RFID command an RfidTag object builds from its EPC, TID and access code
 * templates, and that a failing access code is reported without its text. Ordinary rows go through
 * Check under the section name U1; the error cases pass a whole layout to CommandsError instead,
 * so they spell out the printer and U1 sections themselves.
 */
#include "objects/rfid_tag.h"

#include <gtest/gtest.h>

#include "support/objects.h"

namespace quern::test {
namespace {

void Check(const ObjectCase& c) {
    ExpectCommands<RfidTag>("U1", c);
}

constexpr std::string_view kCSVPrinter = "[Printer]\nDevice=NR-Test\nFormat=CSV\n";

TEST(RfidTag, WorkedExample) {
    // EPC=1,8 takes the first eight of the twelve characters; the two blank literals add no
    // element.
    Check({"EPC from the record, blank literals for TID and access code",
           "EPC=1,8\nTID=\" \"\nAccessCode=\" \"\n", "3034257B0000", "<ESC>IP0e:z,d:3034257B;"});
}

TEST(RfidTag, Elements) {
    // TID and access code both use the prefix i:, so only their order tells them apart, and a
    // blank TID leaves the access code as the first i: element. In that row TID=5,3 covers blank,
    // tab, blank and is dropped. An EPC that comes out empty still sends d: with nothing after it.
    const ObjectCase cases[] = {
        {"TID and access code from the record", "EPC=1,4\nTID=5,4\nAccessCode=9,8\n",
         "E200T123C0DE1234", "<ESC>IP0e:z,d:E200,i:T123,i:C0DE1234;"},
        {"absent keys send no element", "EPC=1,4\n", "E200", "<ESC>IP0e:z,d:E200;"},
        {"absent EPC is still sent", "TID=1,4\n", "T123", "<ESC>IP0e:z,d:NO DATA,i:T123;"},
        {"present keys too short to be templates send NO DATA", "EPC=1,4\nTID=\nAccessCode=7\n",
         "E200", "<ESC>IP0e:z,d:E200,i:NO DATA,i:NO DATA;"},
        {"blank values are left out, blanks around text are kept",
         "EPC=1,4\nTID=5,3\nAccessCode=8,4\n", "E200 \t  AB ", "<ESC>IP0e:z,d:E200,i: AB ;"},
        {"empty EPC", "EPC=20,4\nTID=1,4\n", "T123", "<ESC>IP0e:z,d:,i:T123;"},
        {"user data and kill code never sent", "EPC=1,4\nUserData=\"USER\"\nKillCode=\"KILL\"\n",
         "E200", "<ESC>IP0e:z,d:E200;"},
        {"delimited records, one value type for all",
         "EPC=F1\nTID=F2\nAccessCode=F3\nValueType=U\n", "e2,t1,ac", "<ESC>IP0e:z,d:E2,i:T1,i:AC;",
         kCSVPrinter},
    };
    for (const ObjectCase& c : cases)
        Check(c);
}

TEST(RfidTag, AccessCodeNeverAppearsInAnErrorMessage) {
    struct Case {
        const char* what;
        std::string layout;
    };
    // Each EPC is valid by itself, so the failure can come only from the access code.
    const Case cases[] = {
        // The check digit cannot be computed over the code; that message would quote it.
        {"check digit over the code",
         std::string(kNRPrinter) +
             "[U1]\nEPC=\"590123412345\"\nAccessCode=\"S3CR3T77\"\nValueType=1\n"},
        // A field number that is no number; that message would quote the template's text.
        {"code written as a field item",
         std::string(kCSVPrinter) + "[U1]\nEPC=F1\nAccessCode=S3CR3T77\n"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.what));
        // The whole message is compared, so quoting any part of the code or of the underlying
        // error would fail the test.
        EXPECT_EQ((CommandsError<RfidTag>(c.layout, "x")), "無法組成 RFID 存取碼 (AccessCode)");
    }
}

}  // namespace
}  // namespace quern::test
