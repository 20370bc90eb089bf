/*
 * Turns a picture file into a black and white image of the size asked for and keeps the last
 * results. GraphicFileCache::Render looks for an equal request first; on a miss RenderGraphicFile
 * reads the file by its extension, stretches it onto a halftone target, reduces that to monochrome
 * and rotates it last. The cache's list is the only state that outlives a call, and an error
 * thrown on the way passes through without changing it.
 */
#include "raster/graphicfile.h"

#include <algorithm>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/jpeg.h"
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

MonoBitmap LoadMonochromePCX(const std::string& fileName) {
    const std::string file = ReadRegularFile(fileName, kMaxPictureFileBytes);
    if (file.size() < pcx::kHeaderSize)
        throw QuernError("Stream read error");
    const std::string_view header(file.data(), pcx::kHeaderSize);
    const int planes = static_cast<std::uint8_t>(header[pcx::kPlanes]);
    if (planes != 1)
        throw QuernError(Tr("PCX圖檔 要為單色"));
    const int width = U16(header, pcx::kXMax) - U16(header, pcx::kXMin) + 1;
    const int height = U16(header, pcx::kYMax) - U16(header, pcx::kYMin) + 1;
    CheckPictureSize(width, height, fileName);
    MonoBitmap picture(width, height);
    if (header[pcx::kEncoding] != 1 || picture.Empty())
        return picture;

    // A row takes the first bytes of its decoded line; a line shorter than the row, or one the
    // data does not reach, leaves the rest white. The rest of a long line is passed over, so
    // that a header's line length cannot make the reader hold more than the picture.
    const std::size_t stride = static_cast<std::size_t>(planes) * U16(header, pcx::kBytesPerLine);
    // A width of 100 needs 13 bytes; with a stride of 14 the last byte of each line is decoded but
    // not kept.
    const std::size_t rowBytes = std::min<std::size_t>((width + 7) / 8, stride);
    PCXRuns runs(std::string_view(file).substr(pcx::kHeaderSize));
    std::string line;
    for (int y = 0; y < height; ++y) {
        line.clear();
        const std::size_t decoded = runs.Decode(stride, rowBytes, line);
        std::copy_n(line.data(), line.size(), reinterpret_cast<char*>(picture.Row(y)));
        // The part of the line that was decoded is already copied; no data is left for later rows.
        if (decoded < stride)
            break;
    }
    return picture;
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
    // Without a picture the size can only come from the request; a sized request goes on with
    // nothing drawn on the target.
    if (!picture && !request.sized)
        return {};
    const std::int32_t w = request.sized ? request.width : WidthOf(*picture);
    const std::int32_t h = request.sized ? request.height : HeightOf(*picture);
    CheckPictureSize(w, h, fileName);
    // Both sides are rounded before the rotation, so a quarter turn still leaves whole bytes in a
    // row: 100 × 50 becomes 104 × 56, then 56 × 104.
    IndexedImage target = HalftoneImage(RoundUpTo8(w), RoundUpTo8(h));
    if (picture)
        StretchDraw(*picture, target);
    MonoBitmap image = ToMonochrome(target);
    if (request.rotation > 0)
        image = RotateBitmap(image, request.rotation);
    return image;
}

// The reference points into the list and stays valid until a later miss drops its entry, either
// for the same file name or as the least recently used of eight.
const MonoBitmap& GraphicFileCache::Render(const std::string& fileName, const FileStamp& stamp,
                                           const GraphicRequest& request) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.fileName == fileName && e.stamp == stamp && e.request == request;
    });
    if (found != entries_.end()) {
        // Moves the node without copying the image, which keeps the list in order of use.
        entries_.splice(entries_.begin(), entries_, found);
        return entries_.front().image;
    }
    // Rendered before the list is touched, so a throw leaves the entries as they were.
    MonoBitmap image = RenderGraphicFile(fileName, request);
    // One entry a file name is kept: a new stamp, size or rotation replaces the old image.
    entries_.remove_if([&](const Entry& e) { return e.fileName == fileName; });
    if (entries_.size() >= kEntries)
        entries_.pop_back();
    entries_.push_front({fileName, stamp, request, std::move(image)});
    return entries_.front().image;
}

}  // namespace quern
