#include "raster/pcx_codec.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "raster/pcxheader.h"

namespace quern {

namespace {

using namespace pcx;

constexpr std::int32_t kMaxHeight = 65536;  // Ymax is 16 bits
constexpr int kPlaneCount = 3;
constexpr std::uint8_t kRunMark = 0xC0;
constexpr std::size_t kMaxRun = 63;

[[noreturn]] void Fail(MessageId message) {
    throw QuernError(message);
}

}  // namespace

std::uint32_t PcxFile::Field(std::size_t offset) const {
    return Word(header.data(), offset);
}

void PcxFile::SetField(std::size_t offset, std::uint32_t value) {
    // Low byte first: 639 (0x027F) is stored as 7F 02.
    header[offset] = static_cast<std::uint8_t>(value & 0xFF);
    header[offset + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

void PcxFile::ReadPCXStream(std::istream& stream, std::string_view source) {
    stream.read(reinterpret_cast<char*>(header.data()), kHeaderSize);
    if (stream.gcount() != static_cast<std::streamsize>(kHeaderSize))
        Fail("Q302");  // Stream read error
    if (header[kManufacturer] != 10)
        Fail("Q307");  // Illegal identification byte in PCX file header
    if (header[kVersion] != 5)
        Fail("Q308");  // Only PC Paintbrush (plus) V3.0 and higher are supported
    width = static_cast<std::int32_t>(Field(kXMax)) - static_cast<std::int32_t>(Field(kXMin)) + 1;
    if (width < 0)
        Fail("Q309");  // Illegal width entry in PCX file header
    height = static_cast<std::int32_t>(Field(kYMax)) - static_cast<std::int32_t>(Field(kYMin)) + 1;
    if (height < 0)
        Fail("Q310");  // Illegal height entry in PCX file header
    if (width > kMaxWidth)
        Fail("Q311");  // Width of PCX image too large to handle
    CheckPictureSize(width, height, source);
    data.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void PcxFile::WritePCXStream(std::ostream& stream) const {
    stream.write(reinterpret_cast<const char*>(header.data()), kHeaderSize);
    stream.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void PcxFile::ReadPCXFile(const std::string& fileName) {
    std::istringstream stream(ReadRegularFile(fileName, kMaxPictureFileBytes));
    ReadPCXStream(stream, fileName);
}

std::uint32_t PcxImage::ClipboardFormat(ClipboardStore& clipboard) {
    return clipboard.RegisterFormat("PCX");
}

void PcxImage::LoadFromFile(const std::string& fileName) {
    file_.ReadPCXFile(fileName);
    DecodeImage();
}

void PcxImage::SaveToFile(const std::string& fileName) {
    if (image_.Empty())
        Fail("Q313");  // The bitmap is empty
    FillSaveHeader();
    EncodeImage();
    std::ostringstream stream;
    file_.WritePCXStream(stream);
    WriteWholeFile(fileName, stream.str());
    file_.data.clear();
}

void PcxImage::LoadFromStream(std::istream& stream) {
    // A caller that wants the pixels runs DecodeImage next; until then image_ shows what it held
    // before.
    file_.ReadPCXStream(stream);
}

void PcxImage::SaveToStream(std::ostream& stream) const {
    file_.WritePCXStream(stream);
}

void PcxImage::SetWidth(int width) {
    if (width >= 0)
        image_.Resize(width, image_.Height());
}

void PcxImage::SetHeight(int height) {
    if (height >= 0)
        image_.Resize(image_.Width(), height);
}

void PcxImage::Draw(ColorImage& canvas, int x, int y, int w, int h) const {
    StretchDraw(image_, canvas, x, y, w, h);
}

void PcxImage::Assign(const Graphic& source) {
    const auto* bitmap = dynamic_cast<const BitmapGraphic*>(&source);
    if (bitmap == nullptr)
        Fail("Q314");  // Can only Assign a TBitmap or a TPicture
    image_ = bitmap->image;
}

void PcxImage::Assign(const Picture& source) {
    image_ = ColorImage(source.Width(), source.Height());
    // The graphic's own Draw does the conversion, so any class will do, where the overload above
    // accepts only a BitmapGraphic.
    if (const Graphic* graphic = source.GetGraphic())
        graphic->Draw(image_, 0, 0, graphic->Width(), graphic->Height());
}

void PcxImage::AssignTo(Graphic& destination) const {
    auto* bitmap = dynamic_cast<BitmapGraphic*>(&destination);
    if (bitmap == nullptr)
        Fail("Q315");  // Can only AssignTo a TBitmap
    bitmap->image = image_;
}

void PcxImage::AssignTo(Picture& destination) const {
    // A graphic already there keeps its class and converts the pixels through its own Assign.
    if (Graphic* graphic = destination.GetGraphic())
        graphic->Assign(BitmapGraphic(image_));
    else
        destination.SetGraphic(std::make_unique<BitmapGraphic>(image_));
}

void PcxImage::LoadFromClipboardFormat(ClipboardStore& clipboard, std::uint32_t format,
                                       const std::string* data) {
    if (data == nullptr || data->empty())
        data = clipboard.GetData(format);
    if (data != nullptr && format == ClipboardFormat(clipboard)) {
        std::istringstream stream(*data);
        LoadFromStream(stream);
    } else if (data != nullptr && format == ClipboardStore::kBitmapFormat) {
        BitmapGraphic bitmap;
        std::istringstream stream(*data);
        bitmap.LoadFromStream(stream);
        Assign(bitmap);
    } else {
        Fail("Q316");  // Loading from clipboard failed
    }
}

void PcxImage::SaveToClipboardFormat(ClipboardStore& clipboard, std::uint32_t& format,
                                     std::string& data) const {
    if (image_.Empty())
        return;
    std::ostringstream bitmap;
    BitmapGraphic(image_).SaveToStream(bitmap);
    format = ClipboardStore::kBitmapFormat;
    data = bitmap.str();
    // The PCX file of the image as it is now, whatever file was read before.
    PcxImage copy;
    copy.image_ = image_;
    copy.FillSaveHeader();
    copy.EncodeImage();
    std::ostringstream pcx;
    copy.SaveToStream(pcx);
    clipboard.SetData(ClipboardFormat(clipboard), pcx.str());
}

void PcxImage::DecodeImage() {
    // Plane lines are padded to the bytes-per-line field in files that follow the format;
    // files without the padding take exactly the width. Padded data read as unpadded runs out
    // or breaks a line, and the other way round, so the first reading that holds wins.
    const std::size_t width = static_cast<std::size_t>(std::max(file_.width, 0));
    const std::size_t padded = file_.Field(kBytesPerLine);
    // With a width of 5 and a field of 6, lines of 6 are tried first and 5 is the fallback.
    // DecodeLines starts each attempt with a new image at the first byte, so a failed try leaves
    // nothing behind; an error of the second one reaches the caller.
    if (width > 0 && padded > width) {
        try {
            DecodeLines(padded);
            return;
        } catch (const QuernError&) {
        }
    }
    DecodeLines(width);
}

void PcxImage::DecodeLines(std::size_t lineLength) {
    image_ = ColorImage(file_.width, file_.height);
    // Rows of a 0-wide image are still read: their data must fit too.
    const std::string& data = file_.data;
    std::size_t pos = 0;
    std::vector<std::uint8_t> lines[kPlaneCount];
    for (auto& line : lines)
        line.assign(lineLength + kMaxRun, 0);
    for (int y = 0; y < file_.height; ++y) {
        for (auto& line : lines) {
            std::size_t produced = 0;
            do {
                if (pos >= data.size())
                    Fail("Q317");  // Unexpected end of PCX data
                const auto b = static_cast<std::uint8_t>(data[pos++]);
                if (b > kRunMark) {
                    if (pos >= data.size())
                        Fail("Q317");  // Unexpected end of PCX data
                    const std::size_t count = b & 0x3F;
                    std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(produced), count,
                                static_cast<std::uint8_t>(data[pos++]));
                    produced += count;
                } else {
                    line[produced++] = b;
                }
            } while (produced < lineLength);
            if (produced > lineLength)
                Fail("Q318");  // Unexpected line width in PCX data
        }
        if (image_.Empty())
            continue;
        std::uint8_t* row = image_.Row(y);
        for (int x = 0; x < image_.Width(); ++x) {
            *row++ = lines[0][x];
            *row++ = lines[1][x];
            *row++ = lines[2][x];
        }
    }
}

void PcxImage::EncodeImage() {
    file_.data.clear();
    const auto width = static_cast<std::size_t>(image_.Width());
    std::vector<std::uint8_t> lines[kPlaneCount];
    for (auto& line : lines)
        line.resize(width);
    for (int y = 0; y < image_.Height(); ++y) {
        const std::uint8_t* row = image_.Row(y);
        // Splits the three bytes of each pixel onto the plane lines, the reverse of DecodeLines;
        // each line is then encoded by itself, so no run crosses into the next.
        for (std::size_t x = 0; x < width; ++x) {
            for (auto& line : lines)
                line[x] = *row++;
        }
        for (const auto& line : lines)
            EncodePlaneLine(line.data(), width, file_.data);
    }
}

void PcxImage::FillSaveHeader() {
    const std::int32_t width = image_.Width(), height = image_.Height();
    if (width > PcxFile::kMaxWidth)
        Fail("Q311");  // Width of PCX image too large to handle
    if (height > kMaxHeight)
        Fail("Q312");  // Height of PCX image too large to handle
    file_.header.fill(0);
    file_.header[kManufacturer] = 10;
    file_.header[kVersion] = 5;
    file_.header[kEncoding] = 1;
    file_.header[kBitsPerPixel] = 8;
    file_.SetField(kXMin, 0);
    file_.SetField(kYMin, 0);
    file_.SetField(kXMax, static_cast<std::uint32_t>(width - 1));
    file_.SetField(kYMax, static_cast<std::uint32_t>(height - 1));
    file_.SetField(kHorizontalDpi, 72);
    file_.SetField(kVerticalDpi, 72);
    file_.header[kPlanes] = kPlaneCount;
    // Each plane line is written as exactly `width` bytes, so the field says that; a rounded-up
    // even count would make other readers take a byte of the next line as padding.
    file_.SetField(kBytesPerLine, static_cast<std::uint32_t>(width));
    file_.SetField(kPaletteInfo, 1);
    file_.width = width;
    file_.height = height;
}

void PcxImage::EncodePlaneLine(const std::uint8_t* line, std::size_t width, std::string& out) {
    std::size_t i = 0;
    while (i < width) {
        const std::uint8_t v = line[i];
        std::size_t run = 1;
        // 130 equal bytes go out as runs of 63, 63 and 4, with the marks FF, FF and C4, each
        // followed by the value.
        while (i + run < width && run < kMaxRun && line[i + run] == v)
            ++run;
        // Other readers take every byte from 0xC0 up as a run count, 0xC0 itself too, so a
        // single such byte goes out as a run of one.
        if (run > 1 || v >= kRunMark)
            out += static_cast<char>(kRunMark + run);
        out += static_cast<char>(v);
        i += run;
    }
}

namespace {

std::unique_ptr<Graphic> NewPCXImage() {
    return std::make_unique<PcxImage>();
}

}  // namespace

void RegisterPCXImage(PictureRegistry& registry, ClipboardStore& clipboard) {
    registry.Register("PCX", "PC PaintBrush bitmap", &NewPCXImage);
    PcxImage::ClipboardFormat(clipboard);
}

void UnregisterPCXImage(PictureRegistry& registry) {
    // Only the extension is withdrawn; the clipboard format stays registered.
    registry.Unregister("PCX");
}

}  // namespace quern
