// The data file read record by record: the end-of-file mark and the cap on one record.
#include "records/record_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/error.h"
#include "support/run.h"

namespace quern::test {
namespace {

std::vector<std::string> RecordsOf(const std::string& path) {
    RecordReader reader(path);
    std::vector<std::string> records;
    std::string_view record;
    while (reader.Next(record))
        records.emplace_back(record);
    return records;
}

TEST(RecordReader, AnEndOfFileMarkAsTheLastByteIsNoRecord) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"after the last break", "a\r\nb\r\n\x1A", {"a", "b"}},
        {"after the last record without a break", "a\r\nb\x1A", {"a", "b"}},
        {"alone", "\x1A", {}},
        {"not the last byte: data like any other", "a\x1A\r\nb\r\n", {"a\x1A", "b"}},
        {"a mark on a line of its own before the last break", "a\r\n\x1A\r\n", {"a", "\x1A"}},
        {"only the last of two", "a\r\n\x1A\x1A", {"a", "\x1A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("data.txt", c.data);
        EXPECT_EQ(RecordsOf(path), c.want);
    }
}

// Records of every length around the eight-byte steps of the scan, ended by CR, LF or CR LF,
// over several reads of the file (a CR as the last byte of one read and its LF in the next).
TEST(RecordReader, FindsEveryBreakKindAtAnyOffsetAcrossReads) {
    TempDir dir;
    std::mt19937 random(18);
    const std::string breaks[] = {"\r\n", "\n", "\r"};
    std::string data;
    std::vector<std::string> want;
    while (data.size() < 3 * (std::size_t{1} << 20)) {
        // An empty record after a lone CR would make a CR LF of the two breaks.
        const std::size_t least = data.ends_with('\r') ? 1 : 0;
        std::string record(least + random() % 40, 'x');
        for (char& c : record)
            c = static_cast<char>(0x0E + random() % 0xF0);  // no CR, LF or 0x00
        want.push_back(record);
        data += record + breaks[random() % 3];
    }
    const std::vector<std::string> got = RecordsOf(dir.Write("data.txt", data));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "record " << i;
    // A CR LF split over the first two reads.
    const std::size_t read = std::size_t{1} << 20;
    const std::string prefix(read - 2, 'y');
    EXPECT_EQ(RecordsOf(dir.Write("split.txt", prefix + "z\r\nb\r\n")),
              (std::vector<std::string>{prefix + "z", "b"}));

    RecordReader reader(dir.Write("short.txt", "a\r\n\r\n\rb\n\nlast"));
    std::vector<std::string> lines;
    std::string_view record;
    while (reader.Next(record))
        lines.emplace_back(record);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "", "b", "", "last"}));
    EXPECT_EQ(reader.BytesTaken(), 13u);
}

// The scan that finds a record's end also tells whether it holds an ESC byte and whether all
// of it is Code 128 text, at every offset of its sixteen-byte steps, counting no byte of the
// break or of the record after it, and across reads.
TEST(RecordReader, TheScanSeesEscapeAndCode128Bytes) {
    TempDir dir;
    struct Case {
        const char* what;
        char byte;
        bool escape;
        bool code128;
    };
    const Case cases[] = {
        {"ESC", '\x1B', true, false},   {"0x1F", '\x1F', false, false},
        {"0x81", '\x81', false, false}, {"0x80", '\x80', false, true},
        {"blank", ' ', false, true},    {"0xFF", '\xFF', false, false},
    };
    for (const Case& c : cases) {
        for (const std::size_t length : {1, 15, 16, 17, 31, 32, 33, 47}) {
            for (std::size_t at = 0; at < length; at += 7) {
                SCOPED_TRACE(testing::Message() << c.what << " at " << at << " of " << length);
                std::string record(length, 'a');
                record[at] = c.byte;
                const std::string tail = "\x1B" + std::string(40, 'b') + "\x81\r\n";
                RecordReader reader(dir.Write("data.txt", record + "\r\n" + tail));
                std::string_view got;
                ASSERT_TRUE(reader.Next(got));
                EXPECT_EQ(reader.Scan().noEscape, !c.escape);
                EXPECT_EQ(reader.Scan().code128Text, c.code128);
                ASSERT_TRUE(reader.Next(got));
                EXPECT_FALSE(reader.Scan().noEscape);
                EXPECT_FALSE(reader.Scan().code128Text);
            }
        }
    }
    // A record over the first reads: the byte before the read boundary counts.
    for (const std::size_t at :
         {std::size_t{10}, (std::size_t{1} << 16) - 1, std::size_t{1} << 18}) {
        SCOPED_TRACE(at);
        std::string record(std::size_t{1} << 19, 'c');
        record[at] = '\x1B';
        RecordReader reader(dir.Write("long.txt", record + "\nnext\n"));
        std::string_view got;
        ASSERT_TRUE(reader.Next(got));
        EXPECT_EQ(got.size(), record.size());
        EXPECT_FALSE(reader.Scan().noEscape);
        ASSERT_TRUE(reader.Next(got));
        EXPECT_TRUE(reader.Scan().noEscape);
        EXPECT_TRUE(reader.Scan().code128Text);
    }
}

TEST(RecordReader, AZeroByteStopsTheJobOnItsLine) {
    TempDir dir;
    // The zero byte at each place of an eight-byte step, after a record of each length.
    for (std::size_t before = 0; before < 10; ++before) {
        const std::string path =
            dir.Write("zero.txt", "first\r\n" + std::string(before, 'x') + '\0' + "tail\r\n");
        try {
            RecordsOf(path);
            ADD_FAILURE() << "no error with " << before << " bytes before the zero";
        } catch (const QuernError& e) {
            EXPECT_EQ(e.Code(), "Q104");
            EXPECT_EQ(e.Part("file"), path);
            EXPECT_EQ(e.Part("line"), "2");
        }
    }
}

TEST(RecordReader, ARecordBeyondTheCapStopsTheJob) {
    TempDir dir;
    const std::string longest(RecordReader::kMaxRecordBytes, 'x');
    EXPECT_EQ(RecordsOf(dir.Write("ok.txt", "a\r\n" + longest + "\r\nb"))[1], longest);
    // With and without a break after it: a file of one long line is read only up to the cap.
    for (const std::string& tail : {std::string("\r\nb\r\n"), std::string()}) {
        const std::string path = dir.Write("long.txt", "a\r\n" + longest + "x" + tail);
        try {
            RecordsOf(path);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_EQ(e.Code(), "Q116");
            EXPECT_EQ(e.Part("file"), path);
            EXPECT_EQ(e.Part("line"), "2");
            EXPECT_EQ(e.Part("limit"), "1048576");
        }
    }
}

}  // namespace
}  // namespace quern::test
