#include "raster/graphicfile.h"

#include <algorithm>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/jpeg.h"
#include "raster/bmpfile.h"
#include "raster/graphicdata.h"
#include "raster/pcxheader.h"

namespace quern {

namespace {

int U16(std::string_view b, std::size_t at) {
    return static_cast<int>(pcx::Word(b.data(), at));
}

}  // namespace

std::string DecodePCXRuns(std::string_view input, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (out.size() < n && i < input.size()) {
        const auto b = static_cast<std::uint8_t>(input[i++]);
        if (b >= 0xC0) {
            if (i >= input.size())
                break;
            const std::size_t count = std::min<std::size_t>(b & 0x3F, n - out.size());
            out.append(count, input[i++]);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

MonoBitmap LoadMonochromePCX(const std::string& fileName) {
    const std::string file = ReadWholeFile(fileName);
    if (file.size() < pcx::kHeaderSize)
        throw QuernError("Stream read error");
    const std::string_view header(file.data(), pcx::kHeaderSize);
    const int planes = static_cast<std::uint8_t>(header[pcx::kPlanes]);
    if (planes != 1)
        throw QuernError("PCX圖檔 要為單色");
    const int width = U16(header, pcx::kXMax) - U16(header, pcx::kXMin) + 1;
    const int height = U16(header, pcx::kYMax) - U16(header, pcx::kYMin) + 1;
    MonoBitmap picture(width, height);
    if (header[pcx::kEncoding] != 1 || picture.Empty())
        return picture;

    const std::size_t stride = static_cast<std::size_t>(planes) * U16(header, pcx::kBytesPerLine);
    const std::string data = DecodePCXRuns(std::string_view(file).substr(pcx::kHeaderSize),
                                           static_cast<std::size_t>(height) * stride);
    // A row takes the first bytes of its decoded line; a line shorter than the row, or one the
    // data does not reach, leaves the rest white.
    const std::size_t rowBytes = std::min<std::size_t>((width + 7) / 8, stride);
    for (int y = 0; y < height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * stride;
        if (start >= data.size())
            break;
        const std::size_t n = std::min(rowBytes, data.size() - start);
        std::copy_n(data.data() + start, n, reinterpret_cast<char*>(picture.Row(y)));
    }
    return picture;
}

ColorImage LoadJPEGBitmap(const std::string& fileName) {
    return DecodeJPEG(ReadWholeFile(fileName));
}

void MakeGreyscale(ColorImage& image) {
    for (int y = 0; y < image.Height(); ++y) {
        std::uint8_t* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 3) {
            const auto g = static_cast<std::uint8_t>((77 * p[0] + 151 * p[1] + 28 * p[2]) >> 8);
            p[0] = p[1] = p[2] = g;
        }
    }
}

std::optional<AnyImage> ReadGraphicPicture(const std::string& fileName) {
    const std::string_view extension = ExtensionPart(fileName);
    if (SameTextAscii(extension, ".pcx"))
        return LoadMonochromePCX(fileName);
    if (SameTextAscii(extension, ".jpg"))
        return LoadJPEGBitmap(fileName);
    if (!SameTextAscii(extension, ".bmp"))
        return std::nullopt;
    AnyImage picture = LoadBMPFile(fileName);
    if (auto* colour = std::get_if<ColorImage>(&picture)) {
        MakeGreyscale(*colour);
        picture = HalftoneReduce(*colour);
    }
    return picture;
}

MonoBitmap RenderGraphicFile(const std::string& fileName, const GraphicRequest& request) {
    const std::optional<AnyImage> picture = ReadGraphicPicture(fileName);
    if (!picture && !request.sized)
        return {};
    const std::int32_t w = request.sized ? request.width : WidthOf(*picture);
    const std::int32_t h = request.sized ? request.height : HeightOf(*picture);
    IndexedImage target = HalftoneImage(RoundUpTo8(w), RoundUpTo8(h));
    if (picture)
        StretchDraw(*picture, target);
    MonoBitmap image = ToMonochrome(target);
    if (request.rotation > 0)
        image = RotateBitmap(image, request.rotation);
    return image;
}

const MonoBitmap& GraphicFileCache::Render(const std::string& fileName, const FileStamp& stamp,
                                           const GraphicRequest& request) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.fileName == fileName && e.stamp == stamp && e.request == request;
    });
    if (found != entries_.end()) {
        entries_.splice(entries_.begin(), entries_, found);
        return entries_.front().image;
    }
    MonoBitmap image = RenderGraphicFile(fileName, request);
    entries_.remove_if([&](const Entry& e) { return e.fileName == fileName; });
    if (entries_.size() >= kEntries)
        entries_.pop_back();
    entries_.push_front({fileName, stamp, request, std::move(image)});
    return entries_.front().image;
}

}  // namespace quern
