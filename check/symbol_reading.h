// What the check and the verification share in reading a drawn symbol back: where its
// upright form lies on the label, the rectangles that hold an object's ink, and the decoder's
// reading of a grey picture.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ZXing/BarcodeFormat.h>

#include "commands/symbologies.h"
#include "interpreter/canvas.h"
#include "interpreter/drawn_object.h"

namespace quern {

// The decoder's format for a symbology; none when the check does not decode it.
std::optional<ZXing::BarcodeFormat> DecoderFormatOf(Symbology symbology);

// The placement that turns the object's upright extent (0, 0, width, height) into its box.
Placement PlacementOf(const DrawnObject& o);

// The object's extent in its own upright coordinates: width, height.
std::pair<std::int64_t, std::int64_t> UprightSize(const DrawnObject& o);

bool Intersects(const DotRect& a, const DotRect& b);

// The rectangles that hold an object's ink: a box's four sides, else its whole extent.
std::vector<DotRect> InkRects(const DrawnObject& o);

// A picture as the decoder reads it: grey levels, 0 ink and 255 paper, row by row.
struct GreyPicture {
    std::vector<std::uint8_t> grey;
    int width = 0, height = 0;
    std::uint8_t& At(std::int64_t x, std::int64_t y) {
        return grey[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
};

// What the decoder reads: first as a clean, upright symbol, then (`harder`) scanning more of
// it; none when it reads nothing.
std::optional<std::string> ReadSymbol(const GreyPicture& picture, ZXing::BarcodeFormat format,
                                      bool harder = true);

// What the decoder read from recent pictures, so that a symbol drawn again dot for dot (on
// labels that differ elsewhere) is not decoded again. Each picture is known by a key, bytes
// that stand for the whole picture (its size and every dot: the picture is made from them);
// an entry is found by a hash of the key and taken only when its key and format are the same
// in full. It keeps keys of at most kMaxBytes, the oldest going first. Threads may share one.
class DecodeCache {
  public:
    static constexpr std::size_t kMaxBytes = std::size_t{2} << 20;

    // ReadSymbol(picture(), format, harder), from the cache when a picture of that key was read.
    std::optional<std::string> Read(std::string_view key, ZXing::BarcodeFormat format,
                                    const std::function<GreyPicture()>& picture,
                                    bool harder = true);

  private:
    struct Entry {
        std::uint64_t hash;
        std::string key;
        ZXing::BarcodeFormat format;
        bool harder;
        std::optional<std::string> read;
    };
    using Entries = std::list<Entry>;  // the oldest first

    std::mutex mutex_;  // over what follows
    Entries entries_;
    std::unordered_multimap<std::uint64_t, Entries::iterator> byHash_;
    std::size_t bytes_ = 0;
};

}  // namespace quern
