/*
 * Hands out the data file's lines as views into one growing buffer. Next looks for a line break
 * after pos_; when it finds none it calls Fill, which drops what has been consumed, appends the
 * next chunk and deals with the marks at the file's start and end. HasMore uses the same Fill, so
 * either call can end the life of a view returned earlier. CountRecords runs a reader of its own
 * over the file. Failed reads and malformed records are thrown as QuernError.
 */
#include "app/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fields/numtext.h"
#include "layout/layout_file.h"
#include "platform/error.h"
#include "platform/signals.h"

namespace quern {

namespace {
constexpr std::size_t kChunk = 1 << 20;
// The old end-of-file mark that some programs still write as a file's last byte.
constexpr char kEndOfFileMark = 0x1A;
}  // namespace

RecordReader::RecordReader(std::string fileName) : fileName_(std::move(fileName)) {
    fd_ = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw QuernError("Cannot open file \"" + fileName_ + "\". " + std::strerror(errno));
    }
}

RecordReader::~RecordReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RecordReader::Fill() {
    if (eof_)
        return false;
    // Only consumed bytes lie before pos_, so a record already begun survives and moves to the
    // front. Positions found before this call no longer hold, which is why Next searches again
    // after it.
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    ssize_t n;
    // An interrupted read is tried again unless a stop signal has been noted; then n stays below
    // zero and ThrowIfStopped gets its turn.
    do {
        n = ::read(fd_, buffer_.data() + old, kChunk);
    } while (n < 0 && errno == EINTR && StopSignal() == 0);
    if (n < 0) {
        const int err = errno;
        buffer_.resize(old);
        // A signal that asks the run to stop, while waiting for a stream.
        ThrowIfStopped();
        throw QuernError("Read error on \"" + fileName_ + "\". " + std::strerror(err));
    }
    buffer_.resize(old + static_cast<std::size_t>(n));
    if (n == 0) {
        eof_ = true;
        if (buffer_.size() > pos_ && buffer_.back() == kEndOfFileMark)
            buffer_.pop_back();
    }
    // The byte-order mark takes three bytes and a pipe may deliver fewer at first, so the check
    // waits for three bytes or the end. With the mark pos_ becomes 3, without it 0.
    if (!started_ && (buffer_.size() >= 3 || eof_)) {
        started_ = true;
        const std::string_view rest = SkipByteOrderMark(buffer_);
        pos_ = buffer_.size() - rest.size();
    }
    return n > 0;
}

bool RecordReader::HasMore() {
    while (!started_ || pos_ >= buffer_.size()) {
        if (eof_)
            return pos_ < buffer_.size();
        Fill();
    }
    return true;
}

bool RecordReader::Next(std::string_view& record) {
    ThrowIfStopped();
    if (!HasMore())
        return false;
    for (;;) {
        const std::size_t end = buffer_.find_first_of(std::string_view("\r\n\0", 3), pos_);
        if (end != std::string::npos && buffer_[end] == '\0') {
            throw QuernError("資料檔 " + fileName_ + " 第 " + std::to_string(line_ + 1) +
                             " 行含有 0x00 位元組");
        }
        // Unfinished records are measured too, so that the buffer cannot grow without end while a
        // break is awaited: 1048576 bytes pass, 1048577 stop the job.
        if ((end == std::string::npos ? buffer_.size() : end) - pos_ > kMaxRecordBytes) {
            throw QuernError("資料檔 " + fileName_ + " 第 " + std::to_string(line_ + 1) +
                             " 行超過一筆資料的上限 " + std::to_string(kMaxRecordBytes) +
                             " 位元組");
        }
        // A CR at the end of what is read so far may be the first half of CR LF.
        const bool complete =
            end != std::string::npos && (end + 1 < buffer_.size() || eof_ || buffer_[end] == '\n');
        if (complete) {
            record = std::string_view(buffer_).substr(pos_, end - pos_);
            pos_ = end + 1;
            if (buffer_[end] == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n')
                ++pos_;
            ++line_;
            return true;
        }
        if (end == std::string::npos && eof_) {
            // Only the end-of-file mark was left.
            if (pos_ >= buffer_.size())
                return false;
            record = std::string_view(buffer_).substr(pos_);
            pos_ = buffer_.size();
            ++line_;
            return true;
        }
        // Keep the record in the buffer while reading on; the view is taken after Fill.
        Fill();
    }
}

std::int64_t RecordReader::CountRecords(const std::string& fileName) {
    struct stat st {};
    // Counting reads the file to its end, which would use up the data of a pipe.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    try {
        RecordReader reader(fileName);
        std::string_view record;
        std::int64_t n = 0;
        while (reader.Next(record))
            ++n;
        return n;
    } catch (const QuernError&) {
        return -1;
    }
}

std::string RecordContext(std::int64_t line, std::string_view section) {
    std::string context = " (資料檔第 " + IntText(line) + " 行";
    if (!section.empty())
        context += ", 區段 [" + std::string(section) + "]";
    return context + ")";
}

}  // namespace quern
