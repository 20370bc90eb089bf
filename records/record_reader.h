// Reads the data file record by record, so that memory does not grow with the job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fields/record_items.h"
#include "platform/message.h"

namespace quern {

class RecordReader {
  public:
    // Far beyond any label's record; keeps a file without line breaks from filling memory.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

    // FILENAME "-" reads standard input. With a SPOOL (a DataSpool's file), the records are
    // read from its start instead, and FILENAME only names them in messages.
    explicit RecordReader(std::string fileName, int spool = -1);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // The next record (a line without its break), valid until the next call; false at the end.
    // A break at the very end of the file adds no record; a UTF-8 byte-order mark at its start
    // is not part of the first record, and a 0x1A byte as the file's very last byte is its end.
    // A 0x00 byte, or a record of more than kMaxRecordBytes, stops the job with a message; so
    // does a signal that asks the run to stop.
    bool Next(std::string_view& record);
    // What the scan that found its end saw of the bytes of the record Next returned last.
    const RecordScan& Scan() const { return scan_; }
    // Whether another record follows the one Next returned last.
    bool HasMore() {
        // Two bytes left are more than a lone end-of-file mark.
        if (started_ && size_ - pos_ >= 2) [[likely]]
            return true;
        return HasMoreInFile();
    }
    // 1-based line number of the record Next returned last.
    std::int64_t LineNumber() const { return line_; }
    // Bytes of the file taken so far: up to the end of the record Next returned last.
    std::uint64_t BytesTaken() const { return bufferOffset_ + pos_; }
    // Before the first record: copies the whole file, as it is, to the open file FD (named
    // FDNAME in messages). Signals are handled as by Next.
    void CopyTo(int fd, const std::string& fdName);

  private:
    bool Fill();  // reads more of the file; false at its end
    bool HasMoreInFile();

    std::string fileName_;
    int fd_ = -1;
    bool eof_ = false;
    bool started_ = false;
    std::string buffer_;  // its first size_ bytes are read from the file
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::uint64_t bufferOffset_ = 0;  // where buffer_ starts in the file
    std::int64_t line_ = 0;
    RecordScan scan_;
};

// The records of a stream (standard input, a FIFO, a device) kept in a private temporary file
// while the run lasts, so that two passes over the data (a check, then the job it allows)
// read the same records. The file has no name: nothing of it is left when the run ends, however
// it ends. It takes as much room in the temporary folder ($TMPDIR, else /tmp) as the stream
// sends; the stream is copied to its end before the first record is read.
class DataSpool {
  public:
    // Copies the stream FILENAME ("-": standard input) into the spool. A signal that asks the
    // run to stop ends the copy.
    explicit DataSpool(const std::string& fileName);
    ~DataSpool();
    DataSpool(const DataSpool&) = delete;
    DataSpool& operator=(const DataSpool&) = delete;
    // The open spool, for RecordReader.
    int File() const { return fd_; }

  private:
    int fd_ = -1;
};

// Whether the data file FILENAME can only be read once: standard input ("-"), which is read
// from where it stands, and anything but a regular file.
bool IsDataStream(const std::string& fileName);

// What an error message adds to say where the job was: the data file's line and, when one
// was being built, the layout section.
Message RecordContext(std::int64_t line, std::string_view section = {});

}  // namespace quern
