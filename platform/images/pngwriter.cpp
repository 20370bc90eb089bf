#include "platform/images/pngwriter.h"
#include "platform/images/row_deflate.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace quern {

namespace {

[[noreturn]] void ThrowPngError(const std::string& path, const std::string& why) {
    throw QuernError("Q207", {{"file", path}, {"reason", why}});
}

// Compressed data is handed to the file in chunks of about this size.
constexpr std::size_t kChunk = std::size_t{1} << 17;

// The compressor an encoder keeps, and the file's bytes on their way to it.
struct Compressor {
    RowDeflate rows;
    std::string file;
};

void ReleaseCompressor(void* state) {
    delete static_cast<Compressor*>(state);
}

Compressor& CompressorOf(PngEncoder& encoder) {
    if (auto* kept = static_cast<Compressor*>(encoder.State()))
        return *kept;
    auto made = std::make_unique<Compressor>();
    Compressor* c = made.release();
    encoder.Keep(c, &ReleaseCompressor);
    return *c;
}

// The Adler-32 check value of the rows as zlib computes it, 32 bytes at a time (which the
// compiler turns into vector sums, about twice as fast as zlib's own); the sums are reduced
// before they could overflow.
std::uint32_t RowsCheck(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
    constexpr std::uint32_t kBase = 65521;
    constexpr std::size_t kBlock = 5536;  // 173 times 32, under zlib's bound of 5552
    std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (n > 0) {
        const std::size_t block = std::min(n, kBlock);
        std::size_t i = 0;
        for (; i + 32 <= block; i += 32) {
            b += a * 32;
            // In 16-bit products summed in 32 bits, which the vector unit multiplies and adds
            // in one step.
            std::int32_t sa = 0, sb = 0;
            for (int j = 0; j < 32; ++j) {
                const auto v = static_cast<std::int16_t>(p[i + static_cast<std::size_t>(j)]);
                sa += v;
                sb += static_cast<std::int32_t>(v) * static_cast<std::int16_t>(32 - j);
            }
            a += static_cast<std::uint32_t>(sa);
            b += static_cast<std::uint32_t>(sb);
        }
        for (; i < block; ++i) {
            a += p[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
        p += block;
        n -= block;
    }
    return b << 16 | a;
}

void PutBigEndian(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// Puts the file's chunks together in the encoder's buffer and hands them to the file a large
// piece at a time; false, with errno set, when the file refused bytes.
class ChunkWriter {
  public:
    ChunkWriter(int fd, std::string& buffer) : fd_(fd), buffer_(buffer) { buffer_.clear(); }

    bool Put(const char* type, const std::uint8_t* data, std::size_t size) {
        std::uint8_t head[8];
        PutBigEndian(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        std::uint8_t tail[4];
        PutBigEndian(tail, static_cast<std::uint32_t>(crc));
        Append(head, 8);
        Append(data, size);
        Append(tail, 4);
        return buffer_.size() < kHandOver || Flush();
    }
    void Append(const std::uint8_t* data, std::size_t size) {
        if (size > 0)
            buffer_.append(reinterpret_cast<const char*>(data), size);
    }
    // Hands what is put together to the file.
    bool Flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = EIO;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
        return true;
    }

  private:
    static constexpr std::size_t kHandOver = std::size_t{1} << 20;

    int fd_;
    std::string& buffer_;
};

// The picture's PNG into the file FD; the error text, empty on success.
std::string EncodeRows(int fd, int width, int height, PngColour colour,
                       const std::function<void(int, std::uint8_t*)>& fillRow,
                       const PngGreys& greys, PngEncoder& encoder) {
    const int colourType = colour == PngColour::Rgb ? 2 : colour == PngColour::Grey4 ? 3 : 0;
    const int bitDepth = colour == PngColour::Mono ? 1 : colour == PngColour::Grey4 ? 2 : 8;
    const std::size_t rowBytes =
        colour == PngColour::Mono    ? (static_cast<std::size_t>(width) + 7) / 8
        : colour == PngColour::Grey4 ? (static_cast<std::size_t>(width) + 3) / 4
        : colour == PngColour::Rgb   ? static_cast<std::size_t>(width) * 3
                                     : static_cast<std::size_t>(width);
    Compressor& c = CompressorOf(encoder);
    ChunkWriter chunks(fd, c.file);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13];
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = static_cast<std::uint8_t>(bitDepth);
    header[9] = static_cast<std::uint8_t>(colourType);
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, not interlaced
    chunks.Append(kSignature, 8);
    if (!chunks.Put("IHDR", header, 13))
        return std::strerror(errno);
    if (colour == PngColour::Grey4) {
        std::uint8_t palette[12];
        for (int i = 0; i < 4; ++i)
            palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = greys[i];
        if (!chunks.Put("PLTE", palette, sizeof palette))
            return std::strerror(errno);
    }
    // Each row is its filter byte (none) and its bytes; compressed data leaves in whole
    // chunks while the rows go in.
    RowDeflate& deflate = c.rows;
    deflate.Start(rowBytes + 1, colour == PngColour::Rgb ? 3 : 1);
    std::string& compressed = deflate.Output();
    // The zlib header: deflate with a 32 KiB window, the fastest level.
    compressed.append("\x78\x01", 2);
    std::uint32_t check = 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = deflate.NextRow();
        row[0] = 0;
        fillRow(y, row + 1);
        check = RowsCheck(check, row, rowBytes + 1);
        if (compressed.size() >= kChunk) {
            if (!chunks.Put("IDAT", reinterpret_cast<const std::uint8_t*>(compressed.data()),
                            compressed.size()))
                return std::strerror(errno);
            compressed.clear();
        }
    }
    deflate.Finish();
    // The check value after the compressed rows.
    std::uint8_t tail[4];
    PutBigEndian(tail, check);
    compressed.append(reinterpret_cast<const char*>(tail), 4);
    if (!chunks.Put("IDAT", reinterpret_cast<const std::uint8_t*>(compressed.data()),
                    compressed.size()))
        return std::strerror(errno);
    if (!chunks.Put("IEND", nullptr, 0) || !chunks.Flush())
        return std::strerror(errno);
    return {};
}

}  // namespace

void WritePng(const std::string& path, int width, int height, PngColour colour,
              const std::function<void(int y, std::uint8_t* row)>& fillRow, const PngGreys& greys,
              PngEncoder* encoder) {
    const auto folder = OpenFolder::TryOpen(std::string(FolderPart(path)), true);
    if (!folder)
        ThrowPngError(path, std::strerror(errno));
    WritePng(*folder, std::string(FileNamePart(path)), width, height, colour, fillRow, greys,
             encoder);
}

void WritePng(const OpenFolder& folder, const std::string& name, int width, int height,
              PngColour colour, const std::function<void(int y, std::uint8_t* row)>& fillRow,
              const PngGreys& greys, PngEncoder* encoder) {
    const std::string path = folder.PathOf(name);
    if (width <= 0 || height <= 0)
        ThrowPngError(path, "empty picture");
    PngEncoder own;
    PngEncoder& use = encoder != nullptr ? *encoder : own;
    const std::string temp = name + ".part";
    // A part file left by a run that stopped half way.
    folder.Remove(temp);
    const int fd = folder.CreateFile(temp);
    std::string failure;
    try {
        failure = EncodeRows(fd, width, height, colour, fillRow, greys, use);
    } catch (...) {
        ::close(fd);
        folder.Remove(temp);
        throw;
    }
    if (::close(fd) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (failure.empty() && ::renameat(folder.Fd(), temp.c_str(), folder.Fd(), name.c_str()) != 0)
        failure = std::strerror(errno);
    if (!failure.empty()) {
        folder.Remove(temp);
        ThrowPngError(path, failure);
    }
}

}  // namespace quern
