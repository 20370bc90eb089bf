// Records as integrators have them, through the real binary: QR Codes from delimited fields,
// fields by name from a header line or JSON Lines, counters and the clock, reprinted ranges
// and copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message.h"
#include "support/run.h"

namespace quern::test {
namespace {

constexpr const char* kPrinter =
    "[Printer]\nDevice=NR-Test\nWidth=60\nHeight=40\nFormat=Delimited\nDelimitedChar=,\n"
    "StrictDelimiter=1\n";

// Every place the data of a QR Code command of the job starts, as its data.
std::vector<std::string> QrData(const std::string& job) {
    std::vector<std::string> data;
    const std::string command =
        "\x1b"
        "DN";
    for (std::size_t at = job.find(command); at != std::string::npos;
         at = job.find(command, at + 1)) {
        const std::size_t count = std::stoul(job.substr(at + 3, 4));
        data.push_back(job.substr(at + 8, count));
    }
    return data;
}

TEST(RecordItems, DelimitedQrCodeFromALiteralAndTwoFieldsReadsBackAsThem) {
    TempDir dir;
    dir.Write("layout.ini", std::string(kPrinter) +
                                "[Q1]\nHorizontal=5\nVertical=5\nCELLSIZE=4\n"
                                "TEXT=\"https://track.example/\",F2,\"/\",F1\n");
    dir.Write("data.txt", "A-1,NO\nB-22,SE\nC-333,DK\n,\n");
    const RunResult r =
        RunQuern({"--check", "--output", "job.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The fourth record's value is the literal alone.
    // Every symbol read back as its data: a clean check (status 0).
    EXPECT_THAT(r.out, ::testing::HasSubstr(
                           Message("check-symbols", {{"decoded", 4}, {"unchecked", 0}}).Text()));
    EXPECT_EQ(
        QrData(ReadFile(dir / "job.prn")),
        (std::vector<std::string>{"https://track.example/NO/A-1", "https://track.example/SE/B-22",
                                  "https://track.example/DK/C-333", "https://track.example//"}));

    // An empty value sends no symbol.
    dir.Write("layout.ini", std::string(kPrinter) + "[Q1]\nHorizontal=5\nVertical=5\nTEXT=F2\n");
    dir.Write("data.txt", "a,x\nb,\n");
    const RunResult empty =
        RunQuern({"--output", "job.prn", "./layout.ini", "./data.txt"}, dir.Path());
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(QrData(ReadFile(dir / "job.prn")), (std::vector<std::string>{"x"}));
}

// A layout whose every value comes from its fields, a counter and the clock; the same with
// fields by name.
std::string OrderLayout(bool named) {
    std::string layout = std::string(kPrinter) +
                         (named ? "HeaderLine=1\nQtyField=qty\n" : "QtyStart=4\n") +
                         "QtyFixed=0\n"
                         "[I1]\nHorizontal=4\nVertical=3\nFont=M\n"
                         "Text=F1,\" x \",F3,\" KG\"\n"
                         "[I2]\nHorizontal=4\nVertical=10\nFont=M\n"
                         "Text=\"#\",{serial:100:5:6},\" \",{now:%Y-%m-%d}\n"
                         "[Q1]\nHorizontal=30\nVertical=5\n"
                         "TEXT=\"https://track.example/\",F2,\"/\",F1\n";
    if (named) {
        for (const auto& [from, to] : {std::pair{"F1", "F{sku}"}, std::pair{"F2", "F{ship.city}"},
                                       std::pair{"F3", "F{weight}"}}) {
            for (std::size_t at = layout.find(from); at != std::string::npos;
                 at = layout.find(from, at))
                layout.replace(at, 2, to);
        }
    }
    return layout;
}

RunResult Job(const TempDir& dir, const std::string& layout, const std::string& data,
              std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--now", "2027-01-03T09:30:00", "--output", "job.prn", "./" + layout,
                             "./" + data});
    return RunQuern(args, dir.Path());
}

TEST(RecordItems, HeaderLineAndJsonLinesGiveThePositionalJob) {
    TempDir dir;
    dir.Write("positional.ini", OrderLayout(false));
    dir.Write("named.ini", OrderLayout(true));
    dir.Write("orders.txt", "A-1,Oslo,2.5,1\n\"B 2\",Bergen,10,2\nC-3,\"Troms, N\",7,1\n");
    // The columns in another order, blanks at the names' ends.
    dir.Write("orders.csv",
              "qty , weight,sku,ship.city\n1,2.5,A-1,Oslo\n2,10,\"B 2\",Bergen\n"
              "1,7,C-3,\"Troms, N\"\n");
    dir.Write("orders.jsonl",
              "{\"sku\":\"A-1\",\"qty\":1,\"ship\":{\"city\":\"Oslo\"},\"weight\":2.5}\n"
              "{\"sku\":\"B 2\",\"ship\":{\"city\":\"Bergen\",\"zip\":null},\"weight\":10,"
              "\"qty\":2}\n"
              "{\"sku\":\"C-3\",\"ship\":{\"city\":\"Troms, N\"},\"weight\":7,\"qty\":1}\n");
    ASSERT_EQ(Job(dir, "positional.ini", "orders.txt").status, 0);
    const std::string positional = ReadFile(dir / "job.prn");
    EXPECT_THAT(positional, ::testing::HasSubstr("B 2 x 10 KG"));
    EXPECT_THAT(positional, ::testing::HasSubstr("#000110 2027-01-03"));
    EXPECT_EQ(QrData(positional)[2], "https://track.example/Troms, N/C-3");

    RunResult r = Job(dir, "named.ini", "orders.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "job.prn"), positional);
    // JSON Lines: the layout's HeaderLine is not read for it.
    r = Job(dir, "named.ini", "orders.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "job.prn"), positional);
    // Standard input, the format given; HeaderLine is not read for JSON Lines.
    const std::string script = "'" + std::string(QUERN_BINARY) +
                               "' --now 2027-01-03T09:30:00 --data-format jsonl -o stdin.prn "
                               "./named.ini - < orders.jsonl";
    r = RunProgram("/bin/sh", {"-c", script}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "stdin.prn"), positional);
    // The check reads the fields by name too: JSON lines of any member count, commas inside
    // values, are no wrongly split records (the layout's QR Code has a finding of its own).
    for (const char* data : {"orders.csv", "orders.jsonl"}) {
        r = Job(dir, "named.ini", data, {"--check"});
        EXPECT_THAT(r.out, ::testing::HasSubstr("(quiet-zone 3)")) << data;
        EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("fields"))) << data << r.out;
    }
}

std::string Repeated(std::string head, const std::string& part, int times,
                     const std::string& tail) {
    for (int i = 0; i < times; ++i)
        head += part;
    return head + tail;
}

TEST(RecordItems, NamesAndLinesThatAreWrongStopTheJobSayingWhere) {
    TempDir dir;
    dir.Write("named.ini", OrderLayout(true));
    std::string noHeader = OrderLayout(true);
    noHeader.replace(noHeader.find("HeaderLine=1\nQtyField=qty\nQtyFixed=0"), 38, "QtyFixed=1");
    dir.Write("no-header.ini", noHeader);
    dir.Write("json.ini", OrderLayout(false));
    struct Case {
        const char* layout;
        std::string data;
        const char* file;
        std::vector<std::string> parts;  // of the message
    };
    const Case cases[] = {
        {"named.ini", "sku,weight,qty\nA,1,1\n", "orders.csv", {"F{ship.city}", " 2", "[Q1]"}},
        {"named.ini", "sku,weight\nA,1\n", "orders.csv", {"QtyField=qty", " 2"}},
        {"no-header.ini", "A,Oslo,1,1\n", "orders.txt", {"F{ship.city}", " 1", "[Q1]"}},
        {"json.ini", "{\"a\":1}\n[1]\n", "orders.jsonl", {"orders.jsonl", " 2", "JSON"}},
        {"json.ini", "{\"a\":1}\n\n", "orders.jsonl", {"orders.jsonl", " 2", "JSON"}},
        {"json.ini", "{\"a\":1} x\n", "orders.jsonl", {"orders.jsonl", " 1", "JSON"}},
        {"json.ini", "{\"a\":\"\\u0000\"}\n", "orders.jsonl", {"orders.jsonl", " 1", "0x00"}},
        // Each value repeats its path: a long name over many values, and deep nesting.
        {"json.ini",
         Repeated("{\"" + std::string(400000, 'k') + "\":[", "1,", 100000, "1]}\n"),
         "orders.jsonl",
         {"orders.jsonl", " 1", "MiB"}},
        {"json.ini",
         Repeated("{\"a\":", "[", 200, "]"),
         "orders.jsonl",
         {"orders.jsonl", " 1", "100"}},  // the levels it may nest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 60));
        dir.Write(c.file, c.data);
        const RunResult r = Job(dir, c.layout, c.file);
        EXPECT_EQ(r.status, 1);
        for (const std::string& part : c.parts)
            EXPECT_THAT(r.err, ::testing::HasSubstr(part));
    }
    // A JSON Lines job needs a delimited layout.
    std::string fixed = OrderLayout(false);
    fixed.replace(fixed.find("Format=Delimited"), 16, "Format=FixedLength");
    dir.Write("fixed.ini", fixed);
    dir.Write("orders.jsonl", "{}\n");
    EXPECT_THAT(Job(dir, "fixed.ini", "orders.jsonl").err, ::testing::HasSubstr("JSON"));
}

// The labels of a job, ESC "A" ... ESC "Z" (the job header's frame aside).
std::vector<std::string> Labels(const std::string& job) {
    std::vector<std::string> labels;
    const std::string start =
        "\x1b"
        "A"
        "\x1b"
        "%";
    for (std::size_t at = job.find(start); at != std::string::npos; at = job.find(start, at)) {
        const std::size_t end = job.find("\x1bZ", at) + 2;
        labels.push_back(job.substr(at, end - at));
        at = end;
    }
    return labels;
}

TEST(RecordItems, RecordsAndCopiesGiveTheLabelsOfTheWholeJob) {
    TempDir dir;
    dir.Write("named.ini", OrderLayout(true) +
                               "[I3]\nHorizontal=4\nVertical=20\nFont=M\n"
                               "Text=\"line \",{line}\n");
    std::string data = "sku,ship.city,weight,qty\n";
    for (int i = 1; i <= 6; ++i)
        data += "S" + std::to_string(i) + ",C,1," + std::to_string(i % 3) + "\n";
    dir.Write("orders.csv", data);
    ASSERT_EQ(Job(dir, "named.ini", "orders.csv").status, 0);
    const std::vector<std::string> full = Labels(ReadFile(dir / "job.prn"));
    ASSERT_EQ(full.size(), 6u);
    EXPECT_THAT(full[0], ::testing::HasSubstr("#000100"));
    EXPECT_THAT(full[0], ::testing::HasSubstr("line 2"));

    // Records 3 and 4 are on lines 4 and 5.
    struct Case {
        const char* list;
        std::vector<std::size_t> labels;
    };
    const Case cases[] = {
        {"4-5", {2, 3}}, {"1,3,7-", {1, 5}}, {"6-", {4, 5}}, {"2-3,40", {0, 1}}, {"9-", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_EQ(Job(dir, "named.ini", "orders.csv", {"--records", c.list}).status, 0);
        std::vector<std::string> want;
        for (const std::size_t i : c.labels)
            want.push_back(full[i]);
        EXPECT_EQ(Labels(ReadFile(dir / "job.prn")), want);
    }

    // Without a header line, records 3 and 4 are lines 3 and 4.
    dir.Write("positional.ini", OrderLayout(false) +
                                    "[I3]\nHorizontal=4\nVertical=20\nFont=M\n"
                                    "Text=\"line \",{line}\n");
    dir.Write("orders.txt", data.substr(data.find('\n') + 1));
    ASSERT_EQ(Job(dir, "positional.ini", "orders.txt").status, 0);
    const std::vector<std::string> plain = Labels(ReadFile(dir / "job.prn"));
    ASSERT_EQ(plain.size(), 6u);
    ASSERT_EQ(Job(dir, "positional.ini", "orders.txt", {"--records", "3-4"}).status, 0);
    EXPECT_EQ(Labels(ReadFile(dir / "job.prn")), (std::vector<std::string>{plain[2], plain[3]}));

    // Copies: the whole job's labels twice, from standard input too.
    const auto twice = [&](std::vector<std::string> labels) {
        const std::vector<std::string> once = labels;
        labels.insert(labels.end(), once.begin(), once.end());
        return labels;
    };
    ASSERT_EQ(Job(dir, "named.ini", "orders.csv", {"--copies", "2"}).status, 0);
    EXPECT_EQ(Labels(ReadFile(dir / "job.prn")), twice(full));
    const std::string script = "'" + std::string(QUERN_BINARY) +
                               "' --now 2027-01-03T09:30:00 --copies 2 --records 4-5 -o "
                               "stdin.prn ./named.ini - < orders.csv";
    const RunResult r = RunProgram("/bin/sh", {"-c", script}, dir.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Labels(ReadFile(dir / "stdin.prn")), twice({full[2], full[3]}));
}

// The order example prints the same job from its CSV export and its JSON Lines feed, and
// every label checks clean.
TEST(RecordItems, OrderExample) {
    const std::string examples = std::string(QUERN_SOURCE_DIR) + "/examples/";
    TempDir dir;
    for (const char* name : {"orders.ini", "orders.csv", "orders.jsonl"})
        dir.Write(name, ReadFile(examples + name));
    ASSERT_EQ(Job(dir, "orders.ini", "orders.csv").status, 0);
    const std::string csv = ReadFile(dir / "job.prn");
    ASSERT_EQ(Job(dir, "orders.ini", "orders.jsonl").status, 0);
    EXPECT_EQ(ReadFile(dir / "job.prn"), csv);
    EXPECT_EQ(QrData(csv), (std::vector<std::string>{"https://track.example/A-10041/EC1A",
                                                     "https://track.example/A-10042/22201",
                                                     "https://track.example/A-10043/SK9"}));
    const RunResult check = RunQuern({"--check", "./orders.ini", "./orders.csv"}, dir.Path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace quern::test
