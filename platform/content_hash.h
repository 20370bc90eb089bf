// Two independent 64-bit hashes of a run of bytes and numbers, taken eight bytes a step:
// together they stand for content too large to keep (a label's bytes, a symbol's dots) where
// equal content must be found again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quern {

struct ContentKey {
    std::uint64_t a = 0, b = 0;
    bool operator==(const ContentKey&) const = default;
};

class ContentHash {
  public:
    void Add(std::string_view bytes) {
        const char* p = bytes.data();
        std::size_t n = bytes.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        // The last bytes and how many they are, so that no run is a prefix of another's words.
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        Mix(tail);
        Mix(static_cast<std::uint64_t>(bytes.size()));
    }
    void Add(std::int64_t number) { Mix(static_cast<std::uint64_t>(number)); }

    ContentKey Key() const { return {Final(a_), Final(b_ ^ 0x9E3779B97F4A7C15ull)}; }

  private:
    static std::uint64_t Rotate(std::uint64_t v, int by) { return v << by | v >> (64 - by); }
    // Each word into both hashes, by different multiplications and rotations.
    void Mix(std::uint64_t w) {
        std::uint64_t k = Rotate(w * 0x87C37B91114253D5ull, 31) * 0x4CF5AD432745937Full;
        a_ = Rotate(a_ ^ k, 27) * 5 + 0x52DCE729;
        b_ = (b_ ^ w) * 0xFF51AFD7ED558CCDull;
        b_ ^= b_ >> 29;
        b_ += 0xC2B2AE3D27D4EB4Full;
    }
    static std::uint64_t Final(std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }

    std::uint64_t a_ = 0x6A09E667F3BCC908ull, b_ = 0xBB67AE8584CAA73Bull;
};

}  // namespace quern
