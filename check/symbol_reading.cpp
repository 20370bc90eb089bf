#include "check/symbol_reading.h"

#define ZX_USE_UTF8 1

#include <ZXing/ReadBarcode.h>

namespace quern {

std::optional<ZXing::BarcodeFormat> DecoderFormatOf(Symbology symbology) {
    const SymbologyRow* row = RowOf(symbology);
    if (row == nullptr || row->decoderFormat == kNotDecoded)
        return std::nullopt;
    return ZXing::BarcodeFormatFromString(std::string(row->decoderFormat));
}

Placement PlacementOf(const DrawnObject& o) {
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

}  // namespace quern
