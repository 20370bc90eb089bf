#include "raster/graphicfile.h"

#include <algorithm>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/images/jpeg.h"
#include "platform/messages.h"
#include "raster/bmpfile.h"
#include "raster/graphicdata.h"
#include "raster/pcxheader.h"

namespace quern {

namespace {

int U16(std::string_view b, std::size_t at) {
    return static_cast<int>(pcx::Word(b.data(), at));
}

}  // namespace

namespace {

// PCX run-length data decoded piece by piece; a run may go on from one piece into the next.
class PCXRuns {
  public:
    explicit PCXRuns(std::string_view input) : input_(input) {}

    // Decodes up to n more bytes (fewer when the data ends) and appends the first `keep` of
    // them to `out`; the rest are passed over without being stored. The number decoded.
    std::size_t Decode(std::size_t n, std::size_t keep, std::string& out) {
        std::size_t done = 0;
        while (done < n) {
            if (runLeft_ == 0 && !NextRun())
                break;
            // A run longer than the request is split: with 10 left and 6 wanted, 6 are taken and 4
            // stay in runLeft_ for the next call.
            const std::size_t count = std::min(runLeft_, n - done);
            if (done < keep)
                out.append(std::min(count, keep - done), runByte_);
            done += count;
            runLeft_ -= count;
        }
        return done;
    }

  private:
    bool NextRun() {
        while (at_ < input_.size()) {
            const auto b = static_cast<std::uint8_t>(input_[at_++]);
            if (b < 0xC0) {
                runByte_ = static_cast<char>(b);
                runLeft_ = 1;
                return true;
            }
            if (at_ >= input_.size())
                return false;
            runByte_ = input_[at_++];
            runLeft_ = b & 0x3F;
            // A count of zero (0xC0) uses up its value byte and yields nothing, so the loop goes
            // on to the next code.
            if (runLeft_ > 0)
                return true;
        }
        return false;
    }

    std::string_view input_;
    std::size_t at_ = 0;
    char runByte_ = 0;
    std::size_t runLeft_ = 0;
};

}  // namespace

std::string DecodePCXRuns(std::string_view input, std::size_t n) {
    std::string out;
    PCXRuns(input).Decode(n, n, out);
    return out;
}

namespace {

// The width and height a monochrome PCX file's header gives, after the checks every read of
// it makes.
std::pair<int, int> PCXSize(std::string_view file, std::string_view source) {
    if (file.size() < pcx::kHeaderSize)
        throw QuernError("Q302");
    const std::string_view header(file.data(), pcx::kHeaderSize);
    const int planes = static_cast<std::uint8_t>(header[pcx::kPlanes]);
    if (planes != 1)
        throw QuernError("Q303");
    const int width = U16(header, pcx::kXMax) - U16(header, pcx::kXMin) + 1;
    const int height = U16(header, pcx::kYMax) - U16(header, pcx::kYMin) + 1;
    CheckPictureSize(width, height, source);
    return {width, height};
}

MonoBitmap DecodeMonochromePCX(std::string_view file, std::string_view source) {
    const auto [width, height] = PCXSize(file, source);
    const std::string_view header(file.data(), pcx::kHeaderSize);
    MonoBitmap picture(width, height);
    if (header[pcx::kEncoding] != 1 || picture.Empty())
        return picture;

    // A row takes the first bytes of its decoded line; a line shorter than the row, or one the
    // data does not reach, leaves the rest white. The rest of a long line is passed over, so
    // that a header's line length cannot make the reader hold more than the picture.
    const std::size_t stride = U16(header, pcx::kBytesPerLine);  // one plane
    const std::size_t rowBytes = std::min<std::size_t>((width + 7) / 8, stride);
    PCXRuns runs(file.substr(pcx::kHeaderSize));
    std::string line;
    for (int y = 0; y < height; ++y) {
        line.clear();
        const std::size_t decoded = runs.Decode(stride, rowBytes, line);
        std::copy_n(line.data(), line.size(), reinterpret_cast<char*>(picture.Row(y)));
        if (decoded < stride)
            break;
    }
    return picture;
}

}  // namespace

MonoBitmap LoadMonochromePCX(const std::string& fileName) {
    return DecodeMonochromePCX(ReadRegularFile(fileName, kMaxPictureFileBytes), fileName);
}

ColorImage LoadJPEGBitmap(const std::string& fileName) {
    return DecodeJPEG(ReadRegularFile(fileName, kMaxPictureFileBytes), fileName);
}

void MakeGreyscale(ColorImage& image) {
    for (int y = 0; y < image.Height(); ++y) {
        std::uint8_t* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 3) {
            // The weights add up to 256, so white stays 255 and the result always fits a byte;
            // pure red gives 77 × 255 / 256 = 76.
            const auto g = static_cast<std::uint8_t>((77 * p[0] + 151 * p[1] + 28 * p[2]) >> 8);
            p[0] = p[1] = p[2] = g;
        }
    }
}

namespace {

enum class PictureKind { kNone, kPcx, kJpeg, kBmp };

PictureKind KindOf(const std::string& fileName) {
    const std::string_view extension = ExtensionPart(fileName);
    if (SameTextAscii(extension, ".pcx"))
        return PictureKind::kPcx;
    if (SameTextAscii(extension, ".jpg"))
        return PictureKind::kJpeg;
    if (SameTextAscii(extension, ".bmp"))
        return PictureKind::kBmp;
    return PictureKind::kNone;
}

// The picture's width and height from its header alone.
std::pair<std::int64_t, std::int64_t> HeaderSize(PictureKind kind, std::string_view file,
                                                 const std::string& fileName) {
    switch (kind) {
        case PictureKind::kPcx:
            return PCXSize(file, fileName);
        case PictureKind::kJpeg:
            return JPEGSize(file, fileName);
        case PictureKind::kBmp:
            return BMPSize(file, fileName);
        case PictureKind::kNone:
            break;
    }
    return {0, 0};
}

AnyImage DecodePicture(PictureKind kind, std::string_view file, const std::string& fileName) {
    if (kind == PictureKind::kPcx)
        return DecodeMonochromePCX(file, fileName);
    if (kind == PictureKind::kJpeg)
        return DecodeJPEG(file, fileName);
    AnyImage picture = ReadBMP(file, fileName);
    if (auto* colour = std::get_if<ColorImage>(&picture)) {
        MakeGreyscale(*colour);
        picture = HalftoneReduce(*colour);
    }
    return picture;
}

}  // namespace

std::optional<AnyImage> ReadGraphicPicture(const std::string& fileName) {
    const PictureKind kind = KindOf(fileName);
    if (kind == PictureKind::kNone)
        return std::nullopt;
    return DecodePicture(kind, ReadRegularFile(fileName, kMaxPictureFileBytes), fileName);
}

MonoBitmap RenderGraphicFile(const std::string& fileName, const GraphicRequest& request,
                             const RenderedSizeCheck& check) {
    const PictureKind kind = KindOf(fileName);
    if (kind == PictureKind::kNone && !request.sized)
        return {};
    const std::string file = kind == PictureKind::kNone
                                 ? std::string()
                                 : ReadRegularFile(fileName, kMaxPictureFileBytes);
    // The size comes from the request or the header: whatever it rules out is ruled out
    // before anything is decoded or allocated.
    std::pair<std::int64_t, std::int64_t> size{request.width, request.height};
    if (kind != PictureKind::kNone) {
        const auto own = HeaderSize(kind, file, fileName);
        if (!request.sized)
            size = own;
    }
    CheckPictureSize(size.first, size.second, fileName);
    const auto w = static_cast<std::int32_t>(size.first),
               h = static_cast<std::int32_t>(size.second);
    if (check) {
        const bool turned = request.rotation == 1 || request.rotation == 3;
        check(turned ? RoundUpTo8(h) : RoundUpTo8(w), turned ? RoundUpTo8(w) : RoundUpTo8(h));
    }
    std::optional<AnyImage> picture;
    if (kind != PictureKind::kNone)
        picture = DecodePicture(kind, file, fileName);
    IndexedImage target = HalftoneImage(RoundUpTo8(w), RoundUpTo8(h));
    if (picture)
        StretchDraw(*picture, target);
    MonoBitmap image = ToMonochrome(target);
    if (request.rotation > 0)
        image = RotateBitmap(image, request.rotation);
    return image;
}

const MonoBitmap& GraphicFileCache::Render(const std::string& fileName, const FileStamp& stamp,
                                           const GraphicRequest& request,
                                           const RenderedSizeCheck& check) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.fileName == fileName && e.stamp == stamp && e.request == request;
    });
    if (found != entries_.end()) {
        entries_.splice(entries_.begin(), entries_, found);
        return entries_.front().image;
    }
    MonoBitmap image = RenderGraphicFile(fileName, request, check);
    entries_.remove_if([&](const Entry& e) { return e.fileName == fileName; });
    if (entries_.size() >= kEntries)
        entries_.pop_back();
    entries_.push_front({fileName, stamp, request, std::move(image)});
    return entries_.front().image;
}

}  // namespace quern
