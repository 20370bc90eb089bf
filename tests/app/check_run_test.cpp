// The check builds each label object by object; put together, the objects' commands must be
// the label body the job prints.
#include <gtest/gtest.h>

#include <sstream>

#include "app/check_run.h"
#include "app/job_runner.h"
#include "layout/label_commands.h"
#include "support/run.h"

namespace quern {
namespace {

// Checks that the objects' spans tile the body without gap or overlap, and that the bytes equal
// LabelBody's. The first record fills columns 1-10, 11-28 and 29-40, which the templates read. The
// second has blanks in 1-10 and one digit fewer after (01), so objects with nothing or something
// else to print are covered too.
TEST(CheckRun, ObjectsTogetherGiveTheLabelBody) {
    // One object of every kind the layout knows, values from the record.
    const std::string layout = std::string(R"([Printer]
Device=NR-Test
Width=100
Height=80
[I1]
Font=M
Text=1,10
[V1]
Vertical=5
FontWidth=3
FontHeight=4
Text=1,10
[A1]
Vertical=10
FontWidth=16
FontHeight=16
TEXT=1,10
[B1]
Vertical=15
BARCODE=G
TEXT=1,10
[B2]
Vertical=25
BARCODE=U
TEXT=11,18
[E1]
Vertical=35
TEXT=1,10
[EU1]
Vertical=45
TEXT=29,13
[Q1]
Horizontal=50
TEXT=1,10
[P1]
Horizontal=50
Vertical=20
TEXT=1,10
[p2]
Horizontal=50
Vertical=35
TEXT=1,10
[M1]
Horizontal=70
TEXT=1,10
[U1]
EPC=29,8
AccessCode=1,8
[L1]
HThickness=2
HLength=30
[R1]
Width=20
Height=10
[O1]
Width=20
Height=10
[T1]
Vertical=55
FONTNAME=arial
TEXT=1,10
[C1]
Horizontal=50
Vertical=55
Width=24
Height=10
TEXT=29,12
[G1]
Horizontal=80
Vertical=60
FileName=")") + QUERN_SOURCE_DIR +
                               "/examples/logo.bmp\"\n";
    LabelCommandBuilder commands{LabelEnvironment{}};
    commands.layout.LoadFromText(layout);
    for (const std::string record : {"ABC1234567(01)04912345678904490123456789",
                                     "          (01)0491234567890 4006381333931"}) {
        SCOPED_TRACE(record);
        const ObjectByObjectBody body = BuildObjectByObject(commands, record);
        // An object that sends nothing still has its span, an empty one, so the counts agree for
        // both records.
        ASSERT_EQ(body.spans.size(), static_cast<std::size_t>(commands.layout.objects.Count()));
        std::size_t end = 2;  // after ESC "A"
        for (const ObjectSpan& span : body.spans) {
            const std::string& name = commands.layout.objects.Items(span.object).name;
            // Each span must begin where the one before it ended, so a stray or missing byte is
            // reported with the name of the object at which it shows.
            EXPECT_EQ(span.begin, end) << name;
            end = span.end;
            // The first record gives every object a value.
            if (record[0] != ' ') {
                EXPECT_LT(span.begin, span.end) << name;
            }
        }
        EXPECT_EQ(end, body.bytes.size());
        EXPECT_EQ(body.bytes, commands.LabelBody(record));
    }
}

// The check stops where the job stops, with the job's message: the record's line and the
// section being built.
TEST(CheckRun, AnErrorNamesTheRecordAndSectionAsTheJobDoes) {
    struct Case {
        const char* what;
        std::string layout;
        std::string data;
        std::string section;
    };
    const Case cases[] = {
        {"a field the record does not have, in the second object",
         "Format=CSV\n[I1]\nText=F1\n[I2]\nText=F0\n", "1,2\r\n", "I2"},
        {"a constant part that cannot be sent, on a blank record",
         "[R1]\nWidth=5\n[L1]\nHorizontal=1e9\nHLength=5\n", "  \r\nab\r\n", "L1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Gives the error of one run as a single string of code, line, section and text, so that
        // one comparison covers them all. Every call makes its own JobRunner, and nothing the
        // print run leaves behind can reach the check.
        auto errorOf = [&](auto run) {
            JobRunner job(LabelEnvironment{});
            job.commands.layout.LoadFromText("[Printer]\nDevice=NR-Test\n" + c.layout);
            job.dataFileName = dir.Write("data.txt", c.data);
            try {
                run(job);
            } catch (const QuernError& e) {
                return std::string(e.Code()) + " line " + e.Part("line") + " [" +
                       e.Part("section") + "]: " + e.what();
            }
            return std::string("no error");
        };
        const std::string printed = errorOf([](JobRunner& job) {
            test::MemorySink sink;
            job.Run(sink);
        });
        const std::string checked = errorOf([](JobRunner& job) {
            std::ostringstream out;
            CheckJob(job, CheckOptions{{}, 1, {}, {}}, out);
        });
        // Pins the expected place first: without it, two runs that both returned "no error" would
        // compare equal and pass.
        EXPECT_TRUE(printed.find(" line 1 [" + c.section + "]: ") != std::string::npos) << printed;
        EXPECT_EQ(checked, printed);
    }
}

}  // namespace
}  // namespace quern
