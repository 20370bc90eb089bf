#include "layout/objects/uhf.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "platform/error.h"
#include "support/bytes.h"

namespace quern {
namespace {

using test::Bytes;
using test::LoadLabel;
using test::ObjectCommands;

TEST(UHF, TagWriteCommand) {
    struct Case {
        const char* what;
        const char* printerKeys;
        const char* section;
        const char* record;
        std::string want;
    };
    const char* fixed = "Device=NR-Test\n";
    const Case cases[] = {
        {"blank literals leave TID and access code out", fixed,
         "[U1]\nEPC=1,8\nTID=\" \"\nAccessCode=\" \"\n", "3034257B0000",
         Bytes("<ESC>IP0e:z,d:3034257B;")},
        {"TID and access code from the record", fixed, "[U1]\nEPC=1,4\nTID=5,4\nAccessCode=9,8\n",
         "E200T123C0DE1234", Bytes("<ESC>IP0e:z,d:E200,i:T123,i:C0DE1234;")},
        {"absent keys send no element", fixed, "[U1]\nEPC=1,4\n", "E200",
         Bytes("<ESC>IP0e:z,d:E200;")},
        {"absent EPC is still sent", fixed, "[U1]\nTID=1,4\n", "T123",
         Bytes("<ESC>IP0e:z,d:NO DATA,i:T123;")},
        {"present keys too short to be templates send NO DATA", fixed,
         "[U1]\nEPC=1,4\nTID=\nAccessCode=7\n", "E200",
         Bytes("<ESC>IP0e:z,d:E200,i:NO DATA,i:NO DATA;")},
        {"blank values are left out, blanks around text are kept", fixed,
         "[U1]\nEPC=1,4\nTID=5,3\nAccessCode=8,4\n", "E200 \t  AB ",
         Bytes("<ESC>IP0e:z,d:E200,i: AB ;")},
        {"empty EPC", fixed, "[U1]\nEPC=20,4\nTID=1,4\n", "T123", Bytes("<ESC>IP0e:z,d:,i:T123;")},
        {"user data and kill code never sent", fixed,
         "[U1]\nEPC=1,4\nUserData=\"USER\"\nKillCode=\"KILL\"\n", "E200",
         Bytes("<ESC>IP0e:z,d:E200;")},
        {"delimited records, one value type for all", "Device=NR-Test\nFormat=CSV\n",
         "[U1]\nEPC=F1\nTID=F2\nAccessCode=F3\nValueType=U\n", "e2,t1,ac",
         Bytes("<ESC>IP0e:z,d:E2,i:T1,i:AC;")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.section, c.printerKeys);
        EXPECT_BYTES(c.want, ObjectCommands(*gin, c.record));
    }
}

TEST(UHF, AccessCodeNeverAppearsInAnErrorMessage) {
    struct Case {
        const char* what;
        const char* printerKeys;
        const char* section;
        const char* record;
    };
    const Case cases[] = {
        // The check digit cannot be computed over the code; its message would quote it.
        {"check digit over the code", "Device=NR-Test\n",
         "[U1]\nEPC=\"590123412345\"\nAccessCode=\"S3CR3T77\"\nValueType=1\n", "x"},
        // A field number that is no number; its message would quote the template's text.
        {"code written as a field item", "Device=NR-Test\nFormat=CSV\n",
         "[U1]\nEPC=F1\nAccessCode=S3CR3T77\n", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gin = LoadLabel(c.section, c.printerKeys);
        try {
            ObjectCommands(*gin, c.record);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(std::string(e.what()), "無法組成 RFID 存取碼 (AccessCode)");
        }
    }
}

}  // namespace
}  // namespace quern
