#include "records/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUERN_WIDE_SCAN 1
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "commands/codes.h"
#include "fields/code128.h"
#include "fields/numtext.h"
#include "layout/layout_file.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/signals.h"

namespace quern {

namespace {
// A read: small enough that what it brings is still in the processor's cache when it is scanned.
constexpr std::size_t kChunk = 1 << 18;
// The first read: a short file is read without a whole chunk being cleared for it.
constexpr std::size_t kFirstChunk = 1 << 16;
// The old end-of-file mark that some programs still write as a file's last byte.
constexpr char kEndOfFileMark = 0x1A;

// What a scan has seen of a line so far.
struct LineBytes {
    bool escape = false;
    bool beyondCode128 = false;  // a byte that is no Code 128 text
};

// The first CR, LF or 0x00 byte in [p, end), or end; what the bytes before it are goes into
// SEEN, so that the line is read once for all three. Sixteen bytes a step where SSE2 is there:
// the three, ESC and every other byte below 0x20 are bytes that are no Code 128 text, so a
// step of Code 128 text alone, the usual one, needs no further look.
const char* ScanLine(const char* p, const char* end, LineBytes& seen) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const __m128i esc = _mm_set1_epi8(code::kEsc);
    // A byte of Code 128 text less the first such byte lies below `beyond`; smaller bytes wrap
    // round to above it.
    const __m128i first = _mm_set1_epi8(static_cast<char>(kCode128TextFirst));
    const __m128i beyond =
        _mm_set1_epi8(static_cast<char>(kCode128TextLast - kCode128TextFirst + 1));
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i shifted = _mm_sub_epi8(v, first);
        const __m128i other = _mm_cmpeq_epi8(_mm_max_epu8(shifted, beyond), shifted);
        if (const auto others = static_cast<unsigned>(_mm_movemask_epi8(other))) {
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                             _mm_cmpeq_epi8(v, zero));
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(hit));
            // Only the bytes before the end count.
            const unsigned before = ends != 0 ? (ends & (0u - ends)) - 1 : 0xFFFFu;
            const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, esc)));
            seen.escape = seen.escape || (escapes & before) != 0;
            seen.beyondCode128 = seen.beyondCode128 || (others & before) != 0;
            if (ends != 0)
                return p + std::countr_zero(ends);
        }
        p += 16;
    }
#endif
    for (; p < end && *p != '\r' && *p != '\n' && *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        seen.escape = seen.escape || *p == code::kEsc;
        seen.beyondCode128 = seen.beyondCode128 || b < kCode128TextFirst || b > kCode128TextLast;
    }
    return p;
}
#if defined(QUERN_WIDE_SCAN)
// ScanLine thirty-two bytes a step, on processors with AVX2; the rest of the bytes, fewer than
// thirty-two, as ScanLine does them.
__attribute__((target("avx2"))) const char* ScanLineWide(const char* p, const char* end,
                                                         LineBytes& seen) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i esc = _mm256_set1_epi8(code::kEsc);
    const __m256i first = _mm256_set1_epi8(static_cast<char>(kCode128TextFirst));
    const __m256i beyond =
        _mm256_set1_epi8(static_cast<char>(kCode128TextLast - kCode128TextFirst + 1));
    while (end - p >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i shifted = _mm256_sub_epi8(v, first);
        const __m256i other = _mm256_cmpeq_epi8(_mm256_max_epu8(shifted, beyond), shifted);
        if (const auto others = static_cast<unsigned>(_mm256_movemask_epi8(other))) {
            const __m256i hit =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)),
                                _mm256_cmpeq_epi8(v, zero));
            const auto ends = static_cast<unsigned>(_mm256_movemask_epi8(hit));
            const unsigned before = ends != 0 ? (ends & (0u - ends)) - 1 : 0xFFFFFFFFu;
            const auto escapes =
                static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, esc)));
            seen.escape = seen.escape || (escapes & before) != 0;
            seen.beyondCode128 = seen.beyondCode128 || (others & before) != 0;
            if (ends != 0)
                return p + std::countr_zero(ends);
        }
        p += 32;
    }
    return ScanLine(p, end, seen);
}
#endif

using LineScan = const char* (*)(const char*, const char*, LineBytes&);

// The scan this processor runs fastest, chosen once.
LineScan ChosenScan() {
#if defined(QUERN_WIDE_SCAN)
    static const LineScan chosen = __builtin_cpu_supports("avx2") ? ScanLineWide : ScanLine;
    return chosen;
#else
    return ScanLine;
#endif
}

}  // namespace

RecordReader::RecordReader(std::string fileName, int spool) : fileName_(std::move(fileName)) {
    // "-" is standard input, read as it comes; the reader closes its own copy.
    if (spool >= 0) {
        fd_ = ::fcntl(spool, F_DUPFD_CLOEXEC, 0);
        if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) != 0) {
            const int err = errno;
            ::close(fd_);
            throw QuernError("Q202", {{"file", fileName_}, {"reason", std::strerror(err)}});
        }
    } else {
        fd_ = fileName_ == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                               : ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        const int err = errno;
        ThrowIfStopped();  // a FIFO without a writer yet waits in open
        throw QuernError("Q201", {{"file", fileName_}, {"reason", std::strerror(err)}});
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
        std::memmove(buffer_.data(), buffer_.data() + pos_, size_ - pos_);
        size_ -= pos_;
        bufferOffset_ += pos_;
        pos_ = 0;
    }
    // The buffer keeps its length, so that a read does not clear a chunk first. Reads grow
    // from kFirstChunk to kChunk, twice the buffer each time.
    const std::size_t chunk = std::clamp(2 * buffer_.size(), kFirstChunk, kChunk);
    if (buffer_.size() < size_ + chunk)
        buffer_.resize(size_ + chunk);
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.data() + size_, chunk);
    } while (n < 0 && errno == EINTR && StopSignal() == 0);
    if (n < 0) {
        const int err = errno;
        // A signal that asks the run to stop, while waiting for a stream.
        ThrowIfStopped();
        throw QuernError("Q202", {{"file", fileName_}, {"reason", std::strerror(err)}});
    }
    size_ += static_cast<std::size_t>(n);
    if (n == 0) {
        eof_ = true;
        if (size_ > pos_ && buffer_[size_ - 1] == kEndOfFileMark)
            --size_;
    }
    if (!started_ && (size_ >= 3 || eof_)) {
        started_ = true;
        const std::string_view rest = SkipByteOrderMark(std::string_view(buffer_.data(), size_));
        pos_ = size_ - rest.size();
    }
    return n > 0;
}

void RecordReader::CopyTo(int fd, const std::string& fdName) {
    std::string chunk(kChunk, '\0');
    for (;;) {
        ThrowIfStopped();
        const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw QuernError("Q202", {{"file", fileName_}, {"reason", std::strerror(errno)}});
        if (n == 0)
            return;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, chunk.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                ThrowIfStopped();
                continue;
            }
            if (w <= 0)
                throw QuernError(
                    "Q207", {{"file", fdName}, {"reason", std::strerror(w < 0 ? errno : EIO)}});
            done += w;
        }
    }
}

bool RecordReader::HasMoreInFile() {
    // A lone end-of-file mark left over is the end only when the file ends after it: read on.
    while (!started_ || pos_ >= size_ ||
           (!eof_ && size_ - pos_ == 1 && buffer_[pos_] == kEndOfFileMark)) {
        if (eof_)
            return pos_ < size_;
        Fill();
    }
    return true;
}

bool RecordReader::Next(std::string_view& record) {
    ThrowIfStopped();
    // The usual record: its end, and the byte after it, are in the buffer already.
    if (started_ && pos_ < size_) [[likely]] {
        LineBytes seen;
        const char* const start = buffer_.data() + pos_;
        const char* const stop = buffer_.data() + size_;
        const char* const hit = ChosenScan()(start, stop, seen);
        const auto length = static_cast<std::size_t>(hit - start);
        if (stop - hit > 1 && *hit != '\0' && length <= kMaxRecordBytes) [[likely]] {
            record = std::string_view(start, length);
            scan_ = {!seen.escape, !seen.beyondCode128};
            pos_ += length + (*hit == '\r' && hit[1] == '\n' ? 2 : 1);
            ++line_;
            return true;
        }
    }
    if (!HasMore())
        return false;
    // Bytes of the record already scanned without finding its end, across reads, and what
    // they hold.
    std::size_t scanned = 0;
    LineBytes seen;
    const auto taken = [&] { scan_ = {!seen.escape, !seen.beyondCode128}; };
    for (;;) {
        // A read at the end of the file may have dropped the end-of-file mark.
        scanned = std::min(scanned, size_ - pos_);
        const char* const start = buffer_.data() + pos_;
        const char* const stop = buffer_.data() + size_;
        const char* const hit = ScanLine(start + scanned, stop, seen);
        const bool found = hit != stop;
        if (found && *hit == '\0') {
            throw QuernError("Q104", {{"file", fileName_}, {"line", line_ + 1}});
        }
        const auto length = static_cast<std::size_t>(hit - start);
        if (length > kMaxRecordBytes) {
            throw QuernError("Q116", {{"file", fileName_},
                                      {"line", line_ + 1},
                                      {"limit", static_cast<long long>(kMaxRecordBytes)}});
        }
        const std::size_t end = pos_ + length;
        // A CR at the end of what is read so far may be the first half of CR LF.
        const bool complete = found && (end + 1 < size_ || eof_ || *hit == '\n');
        if (complete) {
            record = std::string_view(start, length);
            taken();
            pos_ = end + 1;
            if (*hit == '\r' && pos_ < size_ && buffer_[pos_] == '\n')
                ++pos_;
            ++line_;
            return true;
        }
        if (!found && eof_) {
            // Only the end-of-file mark was left.
            if (pos_ >= size_)
                return false;
            record = std::string_view(buffer_.data() + pos_, size_ - pos_);
            taken();
            pos_ = size_;
            ++line_;
            return true;
        }
        // Keep the record in the buffer while reading on; the view is taken after Fill.
        scanned = length;
        Fill();
    }
}

bool IsDataStream(const std::string& fileName) {
    // Standard input is read from where it stands, once, even when it is a file.
    if (fileName == "-")
        return true;
    struct stat st {};
    return ::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

namespace {

// An unnamed file in the temporary folder that only this process can reach.
std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int OpenUnnamedTempFile() {
    const std::string folder = TempFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, gone from its folder at once.
        std::string name = folder + "/quern-data.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        throw QuernError("Q210", {{"folder", folder}, {"reason", std::strerror(errno)}});
    return fd;
}

}  // namespace

DataSpool::DataSpool(const std::string& fileName) {
    fd_ = OpenUnnamedTempFile();
    try {
        RecordReader source(fileName);  // opens the stream as the job would
        source.CopyTo(fd_, TempFolder());
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

DataSpool::~DataSpool() {
    ::close(fd_);
}

Message RecordContext(std::int64_t line, std::string_view section) {
    if (section.empty())
        return Message("record-line", {{"line", line}});
    return Message("record-section", {{"line", line}, {"section", section}});
}

}  // namespace quern
