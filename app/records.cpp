#include "app/records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "layout/layout_file.h"
#include "platform/error.h"
#include "platform/signals.h"

namespace quern {

namespace {
constexpr std::size_t kChunk = 1 << 20;
// The old end-of-file mark that some programs still write as a file's last byte.
constexpr char kEndOfFileMark = 0x1A;

// The first CR, LF or 0x00 byte in [p, end), or end. Eight bytes a step: a byte equal to one of
// the three leaves its high bit set in `hit` below; bytes above a true match may show false
// matches (the subtraction borrows), so only the lowest one counts.
const char* FindRecordEnd(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            const std::uint64_t cr = w ^ (kOnes * '\r');
            const std::uint64_t lf = w ^ (kOnes * '\n');
            const std::uint64_t hit =
                (((w - kOnes) & ~w) | ((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHigh;
            if (hit != 0)
                return p + std::countr_zero(hit) / 8;
            p += sizeof w;
        }
    }
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}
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
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        bufferOffset_ += pos_;
        pos_ = 0;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    ssize_t n;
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
    // Bytes of the record already scanned without finding its end, across reads.
    std::size_t scanned = 0;
    for (;;) {
        // A read at the end of the file may have dropped the end-of-file mark.
        scanned = std::min(scanned, buffer_.size() - pos_);
        const char* const start = buffer_.data() + pos_;
        const char* const stop = buffer_.data() + buffer_.size();
        const char* const hit = FindRecordEnd(start + scanned, stop);
        const bool found = hit != stop;
        if (found && *hit == '\0') {
            throw QuernError("資料檔 " + fileName_ + " 第 " + std::to_string(line_ + 1) +
                             " 行含有 0x00 位元組");
        }
        const auto length = static_cast<std::size_t>(hit - start);
        if (length > kMaxRecordBytes) {
            throw QuernError("資料檔 " + fileName_ + " 第 " + std::to_string(line_ + 1) +
                             " 行超過一筆資料的上限 " + std::to_string(kMaxRecordBytes) +
                             " 位元組");
        }
        const std::size_t end = pos_ + length;
        // A CR at the end of what is read so far may be the first half of CR LF.
        const bool complete = found && (end + 1 < buffer_.size() || eof_ || *hit == '\n');
        if (complete) {
            record = std::string_view(start, length);
            pos_ = end + 1;
            if (*hit == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n')
                ++pos_;
            ++line_;
            return true;
        }
        if (!found && eof_) {
            // Only the end-of-file mark was left.
            if (pos_ >= buffer_.size())
                return false;
            record = std::string_view(buffer_).substr(pos_);
            pos_ = buffer_.size();
            ++line_;
            return true;
        }
        // Keep the record in the buffer while reading on; the view is taken after Fill.
        scanned = length;
        Fill();
    }
}

}  // namespace quern
