#include "platform/images/row_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quern {

namespace {

constexpr std::size_t kMinMatch = 3, kMaxMatch = 258, kWindow = 32768;
// Rows are compressed in batches of about this many bytes.
constexpr std::size_t kBatchBytes = std::size_t{1} << 16;

constexpr std::uint32_t Reversed(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i)
        r |= ((code >> i) & 1) << (length - 1 - i);
    return r;
}

// A code as it goes into the stream (bits first to last) and its length in bits.
struct Code {
    std::uint32_t bits = 0;
    int length = 0;
};

// The fixed code of a literal or length symbol (0 to 287).
constexpr Code FixedCode(int symbol) {
    if (symbol < 144)
        return {Reversed(0x30 + static_cast<std::uint32_t>(symbol), 8), 8};
    if (symbol < 256)
        return {Reversed(0x190 + static_cast<std::uint32_t>(symbol - 144), 9), 9};
    if (symbol < 280)
        return {Reversed(static_cast<std::uint32_t>(symbol - 256), 7), 7};
    return {Reversed(0xC0 + static_cast<std::uint32_t>(symbol - 280), 8), 8};
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// Literals, then lengths: each symbol's code with its extra bits after it.
struct Codes {
    std::array<Code, 256> literal{};
    std::array<Code, kMaxMatch + 1> length{};
    Code end{};
};

constexpr Codes MakeCodes() {
    Codes codes;
    for (int b = 0; b < 256; ++b)
        codes.literal[static_cast<std::size_t>(b)] = FixedCode(b);
    for (int n = static_cast<int>(kMinMatch); n <= static_cast<int>(kMaxMatch); ++n) {
        // 258 has a symbol of its own (the one before it could say 258 too, which decoders
        // refuse).
        int k = 0;
        while (k + 1 < 29 && kLengthBase[static_cast<std::size_t>(k + 1)] <= n)
            ++k;
        const Code c = FixedCode(257 + k);
        const int extra = kLengthExtra[static_cast<std::size_t>(k)];
        codes.length[static_cast<std::size_t>(n)] = {
            c.bits | static_cast<std::uint32_t>(n - kLengthBase[static_cast<std::size_t>(k)])
                         << c.length,
            c.length + extra};
    }
    codes.end = FixedCode(256);
    return codes;
}

constexpr Codes kCodes = MakeCodes();

// A distance's code and extra bits (1 to 32768).
Code DistanceCode(std::size_t distance) {
    int k = 0;
    while (k + 1 < 30 &&
           static_cast<std::size_t>(kDistanceBase[static_cast<std::size_t>(k + 1)]) <= distance)
        ++k;
    const int extra = k < 4 ? 0 : k / 2 - 1;
    return {Reversed(static_cast<std::uint32_t>(k), 5) |
                static_cast<std::uint32_t>(
                    distance - static_cast<std::size_t>(kDistanceBase[static_cast<std::size_t>(k)]))
                    << 5,
            5 + extra};
}

// How many bytes from A are the same as from B, up to MOST; sixteen at a time where the vector
// unit compares them in one step, else eight.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t most) {
    std::size_t n = 0;
#if defined(__SSE2__)
    for (; n + 16 <= most; n += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFF)
            return n + static_cast<std::size_t>(__builtin_ctz(~same));
    }
#endif
    for (; n + 8 <= most; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
    }
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

}  // namespace

void RowDeflate::Start(std::size_t rowBytes, std::size_t pixelBytes) {
    rowBytes_ = rowBytes;
    pixelBytes_ = pixelBytes;
    up_ = rowBytes <= kWindow ? rowBytes : 0;
    if (up_ != 0) {
        const Code up = DistanceCode(up_);
        upCode_ = up.bits;
        upLength_ = up.length;
    }
    const Code run = DistanceCode(pixelBytes);
    runCode_ = run.bits;
    runLength_ = run.length;
    const std::size_t batch =
        std::max<std::size_t>(1, kBatchBytes / std::max<std::size_t>(rowBytes, 1));
    rows_.resize((batch + 1) * rowBytes);
    start_ = filled_ = 0;
    bits_ = 0;
    count_ = 0;
    out_.clear();
    Put(3, 3);  // the last block, fixed codes
}

std::uint8_t* RowDeflate::NextRow() {
    if (filled_ + rowBytes_ > rows_.size()) {
        CompressBatch();
        // The batch's last row stays, as the row above the next batch.
        std::memmove(rows_.data(), rows_.data() + filled_ - rowBytes_, rowBytes_);
        start_ = filled_ = rowBytes_;
    }
    std::uint8_t* row = rows_.data() + filled_;
    filled_ += rowBytes_;
    return row;
}

void RowDeflate::CompressBatch() {
    const std::uint8_t* p = rows_.data();
    const std::size_t end = filled_;
    // The bits in locals and the bytes straight into room made for them: at most nine bits a
    // byte, and what the bit buffer holds.
    const std::size_t had = out_.size();
    out_.resize(had + (end - start_) * 9 / 8 + 16);
    auto* at = reinterpret_cast<std::uint8_t*>(out_.data() + had);
    std::uint64_t bits = bits_;
    int count = count_;
    const auto put = [&](std::uint32_t code, int length) {
        bits |= static_cast<std::uint64_t>(code) << count;
        count += length;
        if (count >= 32) {
            const auto word = static_cast<std::uint32_t>(bits);
            at[0] = static_cast<std::uint8_t>(word);
            at[1] = static_cast<std::uint8_t>(word >> 8);
            at[2] = static_cast<std::uint8_t>(word >> 16);
            at[3] = static_cast<std::uint8_t>(word >> 24);
            at += 4;
            bits >>= 32;
            count -= 32;
        }
    };
    const std::size_t upDistance = up_, runDistance = pixelBytes_;
    std::size_t i = start_;
    while (i < end) {
        const std::size_t most = std::min(kMaxMatch, end - i);
        std::size_t up = 0, run = 0;
        if (upDistance != 0 && i >= upDistance)
            up = MatchLength(p + i, p + i - upDistance, most);
        if (up < most && i >= runDistance)
            run = MatchLength(p + i, p + i - runDistance, most);
        const std::size_t best = std::max(up, run);
        if (best < kMinMatch) {
            const Code& c = kCodes.literal[p[i]];
            put(c.bits, c.length);
            ++i;
            continue;
        }
        const Code& length = kCodes.length[best];
        put(length.bits, length.length);
        if (up >= run)
            put(upCode_, upLength_);
        else
            put(runCode_, runLength_);
        i += best;
    }
    out_.resize(static_cast<std::size_t>(reinterpret_cast<char*>(at) - out_.data()));
    bits_ = bits;
    count_ = count;
    start_ = end;
}

void RowDeflate::Finish() {
    CompressBatch();
    Put(kCodes.end.bits, kCodes.end.length);
    while (count_ > 0) {
        out_.push_back(static_cast<char>(bits_));
        bits_ >>= 8;
        count_ = std::max(count_ - 8, 0);
    }
    bits_ = 0;
}

}  // namespace quern
