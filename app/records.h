// Reads the data file record by record, so that memory does not grow with the job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quern {

class RecordReader {
  public:
    // Far beyond any label's record; keeps a file without line breaks from filling memory.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

    explicit RecordReader(std::string fileName);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // The next record (a line without its break), valid until the next call; false at the end.
    // A break at the very end of the file adds no record; a UTF-8 byte-order mark at its start
    // is not part of the first record, and a 0x1A byte as the file's very last byte is its end.
    // A 0x00 byte, or a record of more than kMaxRecordBytes, stops the job with a message; so
    // does a signal that asks the run to stop.
    bool Next(std::string_view& record);
    // Whether another record follows the one Next returned last.
    bool HasMore();
    // 1-based line number of the record Next returned last.
    std::int64_t LineNumber() const { return line_; }

    // Number of records in a regular file, or -1 when it cannot be told in advance.
    static std::int64_t CountRecords(const std::string& fileName);

  private:
    bool Fill();  // reads more of the file; false at its end

    std::string fileName_;
    int fd_ = -1;
    bool eof_ = false;
    bool started_ = false;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::int64_t line_ = 0;
};

// What an error message adds to say where the job was: the data file's line and, when one
// was being built, the layout section.
std::string RecordContext(std::int64_t line, std::string_view section = {});

}  // namespace quern
