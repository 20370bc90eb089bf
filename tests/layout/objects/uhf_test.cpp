/*
 * Checks the UHF tag write command through the label fixture, from [U1] keys and a record to the
 * finished bytes. One table covers which elements are sent, left out or replaced by NO DATA; the
 * second test covers the message given when the access code cannot be composed.
 */
#include "layout/objects/uhf.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;
using test::CommandCase;

// Has no [Printer] heading, since these keys are passed apart from the label's sections.
const char* kCSV = "Device=NR-Test\nFormat=CSV\n";

TEST(UHF, TagWriteCommand) {
    // A missing TID or AccessCode key drops its element, but a key that is present and too short
    // to be a template sends NO DATA. EPC has its element in every row, even when EPC=20,4 lies
    // past the end of the record.
    const CommandCase cases[] = {
        {"blank literals leave TID and access code out",
         "[U1]\nEPC=1,8\nTID=\" \"\nAccessCode=\" \"\n", "3034257B0000",
         Bytes("<ESC>IP0e:z,d:3034257B;")},
        {"TID and access code from the record", "[U1]\nEPC=1,4\nTID=5,4\nAccessCode=9,8\n",
         "E200T123C0DE1234", Bytes("<ESC>IP0e:z,d:E200,i:T123,i:C0DE1234;")},
        {"absent keys send no element", "[U1]\nEPC=1,4\n", "E200", Bytes("<ESC>IP0e:z,d:E200;")},
        {"absent EPC is still sent", "[U1]\nTID=1,4\n", "T123",
         Bytes("<ESC>IP0e:z,d:NO DATA,i:T123;")},
        {"present keys too short to be templates send NO DATA",
         "[U1]\nEPC=1,4\nTID=\nAccessCode=7\n", "E200",
         Bytes("<ESC>IP0e:z,d:E200,i:NO DATA,i:NO DATA;")},
        {"blank values are left out, blanks around text are kept",
         "[U1]\nEPC=1,4\nTID=5,3\nAccessCode=8,4\n", "E200 \t  AB ",
         Bytes("<ESC>IP0e:z,d:E200,i: AB ;")},
        {"empty EPC", "[U1]\nEPC=20,4\nTID=1,4\n", "T123", Bytes("<ESC>IP0e:z,d:,i:T123;")},
        {"user data and kill code never sent",
         "[U1]\nEPC=1,4\nUserData=\"USER\"\nKillCode=\"KILL\"\n", "E200",
         Bytes("<ESC>IP0e:z,d:E200;")},
        {"delimited records, one value type for all",
         "[U1]\nEPC=F1\nTID=F2\nAccessCode=F3\nValueType=U\n", "e2,t1,ac",
         Bytes("<ESC>IP0e:z,d:E2,i:T1,i:AC;"), kCSV},
    };
    test::ExpectCommands(cases);
}

TEST(UHF, AccessCodeNeverAppearsInAnErrorMessage) {
    struct Case {
        const char* what;
        const char* sections;
        const char* printerKeys;
    };
    const Case cases[] = {
        // The check digit cannot be computed over the code; that message would quote it.
        {"check digit over the code",
         "[U1]\nEPC=\"590123412345\"\nAccessCode=\"S3CR3T77\"\nValueType=1\n", test::kNRPrinter},
        // A field number that is no number; that message would quote the template's text.
        {"code written as a field item", "[U1]\nEPC=F1\nAccessCode=S3CR3T77\n", kCSV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading has to succeed even with a bad access code; the error is expected only when a
        // record is run.
        const auto gin = test::LoadLabel(c.sections, c.printerKeys);
        // In the CSV row the record "x" fills field F1, so the EPC is composed and only the access
        // code can fail.
        EXPECT_EQ(test::ErrorOf(*gin, "x"), "無法組成 RFID 存取碼 (AccessCode)");
    }
}

}  // namespace
}  // namespace quern
