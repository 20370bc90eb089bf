// The data file read record by record: the end-of-file mark and the cap on one record.
#include "app/records.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(RecordReader::CountRecords(path), static_cast<std::int64_t>(c.want.size()));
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
            EXPECT_EQ(std::string(e.what()),
                      "資料檔 " + path + " 第 2 行超過一筆資料的上限 1048576 位元組");
        }
    }
}

}  // namespace
}  // namespace quern::test
