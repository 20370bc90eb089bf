/*
 * Turns an object's box on the label into its upright frame, lists the rectangles its ink may
 * occupy, and reads a grey picture back through zxing-cpp. The cached reading hashes the caller's
 * key, looks for an equal entry under the lock, and only on a miss has the picture made and
 * decoded. The list keeps entries in the order they were added and the multimap finds them by
 * hash, so both and the byte count must change together under the mutex.
 */
#include "check/symbol_reading.h"

#define ZX_USE_UTF8 1

#include <ZXing/ReadBarcode.h>

#include <cstring>

#include "platform/content_hash.h"

namespace quern {

std::optional<ZXing::BarcodeFormat> DecoderFormatOf(Symbology symbology) {
    const SymbologyRow* row = RowOf(symbology);
    if (row == nullptr || row->decoderFormat == kNotDecoded)
        return std::nullopt;
    return ZXing::BarcodeFormatFromString(std::string(row->decoderFormat));
}

Placement PlacementOf(const DrawnObject& o) {
    // The corner named is where the upright origin falls after the turn: with direction 1 the
    // reading starts at x0, y1 and runs towards y0.
    switch (o.direction) {
        case 1:
            return {o.box.x0, o.box.y1, 1};
        case 2:
            return {o.box.x1, o.box.y1, 2};
        case 3:
            return {o.box.x1, o.box.y0, 3};
        default:
            return {o.box.x0, o.box.y0, 0};
    }
}

std::pair<std::int64_t, std::int64_t> UprightSize(const DrawnObject& o) {
    const std::int64_t w = o.box.x1 - o.box.x0, h = o.box.y1 - o.box.y0;
    return o.direction % 2 == 1 ? std::make_pair(h, w) : std::make_pair(w, h);
}

bool Intersects(const DotRect& a, const DotRect& b) {
    // Boxes are half open, so two that only touch do not meet: x from 0 to 10 and x from 10 to 20
    // share no dot.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::vector<DotRect> InkRects(const DrawnObject& o) {
    if (o.kind != "box" || o.frameSides <= 0 || o.frameTopBottom <= 0)
        return {o.box};
    // Sides across the reading of the box's own upright form, turned as it is.
    const Placement at = PlacementOf(o);
    const auto [w, h] = UprightSize(o);
    return {at.ToCanvas({0, 0, w, o.frameTopBottom}), at.ToCanvas({0, h - o.frameTopBottom, w, h}),
            at.ToCanvas({0, 0, o.frameSides, h}), at.ToCanvas({w - o.frameSides, 0, w, h})};
}

std::optional<std::string> ReadSymbol(const GreyPicture& picture, ZXing::BarcodeFormat format,
                                      bool harder) {
    const ZXing::ImageView image(picture.grey.data(), picture.width, picture.height,
                                 ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
    hints.setReturnCodabarStartEnd(true);
    hints.setMaxNumberOfSymbols(1);
    // The quick pass expects nothing but the one symbol in the picture. The second pass, which
    // searches for it, runs only when the first fails and `harder` allows it.
    hints.setIsPure(true);
    hints.setTryHarder(false);
    ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid() && harder) {
        hints.setIsPure(false);
        hints.setTryHarder(true);
        result = ZXing::ReadBarcode(image, hints);
    }
    if (!result.isValid())
        return std::nullopt;
    return std::string(result.bytes().asString());
}

std::optional<std::string> DecodeCache::Read(std::string_view key, ZXing::BarcodeFormat format,
                                             const std::function<GreyPicture()>& picture,
                                             bool harder) {
    // The full compare below decides.
    ContentHash content;
    content.Add(key);
    const std::uint64_t hash = content.Key().a;
    {
        const std::lock_guard lock(mutex_);
        const auto [first, last] = byHash_.equal_range(hash);
        for (auto at = first; at != last; ++at) {
            const Entry& e = *at->second;
            // `harder` is part of the match: an entry that found nothing in the quick pass alone
            // must not answer a caller who wants both.
            if (e.format == format && e.harder == harder && e.key == key)
                return e.read;
        }
    }
    // Decoded outside the lock; two threads that read the same new picture at once both
    // decode it, and each keeps an entry. The entry is made, and the oldest freed, outside it.
    std::optional<std::string> read = ReadSymbol(picture(), format, harder);
    const std::size_t kept = key.size() + sizeof(Entry);
    // A key too big for the whole budget is not kept; without this test the loop below would empty
    // the cache and still not make room.
    if (kept > kMaxBytes)
        return read;
    Entries entry;
    entry.push_back({hash, std::string(key), format, harder, read});
    Entries gone;
    {
        const std::lock_guard lock(mutex_);
        while (bytes_ + kept > kMaxBytes && !entries_.empty()) {
            const Entries::iterator oldest = entries_.begin();
            const auto [first, last] = byHash_.equal_range(oldest->hash);
            for (auto at = first; at != last; ++at) {
                // Several entries may share a hash, so the one to drop is found by its place in
                // the list.
                if (at->second == oldest) {
                    byHash_.erase(at);
                    break;
                }
            }
            bytes_ -= oldest->key.size() + sizeof(Entry);
            // Splicing moves the node without freeing it; the strings are released when `gone`
            // goes, after the lock.
            gone.splice(gone.end(), entries_, oldest);
        }
        const Entries::iterator added = entry.begin();
        entries_.splice(entries_.end(), entry, added);
        byHash_.emplace(hash, added);
        bytes_ += kept;
    }
    return read;
}

}  // namespace quern
