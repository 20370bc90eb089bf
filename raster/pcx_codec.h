// The 24-bit PCX picture class: reads and writes three-plane, eight-bit PC Paintbrush files
// (run-length coded), and moves them through the clipboard.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/clipboard_store.h"
#include "platform/images/image.h"
#include "raster/pcxheader.h"
#include "raster/picture_registry.h"

namespace quern {

// One PCX file: its header as read or as filled for saving, and the encoded data after it.
class PcxFile {
  public:
    static constexpr std::size_t kHeaderSize = pcx::kHeaderSize;
    static constexpr std::int32_t kMaxWidth = 4095;

    // Xmax − Xmin + 1 and Ymax − Ymin + 1 of the header held.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::array<std::uint8_t, kHeaderSize> header{};
    std::string data;

    // Reads and checks the header, then reads the rest of the stream as data. A picture beyond
    // the picture caps raises a message naming `source`.
    void ReadPCXStream(std::istream& stream, std::string_view source = {});
    // The header and the data as they stand.
    void WritePCXStream(std::ostream& stream) const;
    void ReadPCXFile(const std::string& fileName);

    std::uint32_t Field(std::size_t offset) const;
    void SetField(std::size_t offset, std::uint32_t value);
};

class PcxImage : public Graphic {
  public:
    // The clipboard format that carries PCX files.
    static std::uint32_t ClipboardFormat(ClipboardStore& clipboard);

    void LoadFromFile(const std::string& fileName) override;
    // Refuses an empty image ("The bitmap is empty"); encodes the image into a new file.
    void SaveToFile(const std::string& fileName) override;
    // Header and data are read and kept; the image is not decoded.
    void LoadFromStream(std::istream& stream) override;
    void SaveToStream(std::ostream& stream) const override;
    // The size in the header held (of the last file read or saved), not the image's.
    int Width() const override { return file_.width; }
    int Height() const override { return file_.height; }
    // Resize the image; negative values are ignored.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    bool Empty() const override { return image_.Empty(); }
    void Draw(ColorImage& canvas, int x, int y, int w, int h) const override;
    // A bitmap is copied; other classes raise "Can only Assign a TBitmap or a TPicture".
    void Assign(const Graphic& source) override;
    // The picture's size, with its graphic drawn at (0, 0).
    void Assign(const Picture& source);
    // A bitmap takes a copy; other classes raise "Can only AssignTo a TBitmap".
    void AssignTo(Graphic& destination) const override;
    // The picture's graphic takes a copy; a picture without one gets a bitmap.
    void AssignTo(Picture& destination) const;

    // Data of the PCX clipboard format is read as by LoadFromStream, bitmap data is assigned;
    // anything else raises "Loading from clipboard failed". Without data the clipboard's data
    // of the format is taken.
    void LoadFromClipboardFormat(ClipboardStore& clipboard, std::uint32_t format,
                                 const std::string* data);
    // Hands back the bitmap format and the image as a BMP file, and puts the image as a PCX
    // file on the clipboard. Nothing happens when the image is empty.
    void SaveToClipboardFormat(ClipboardStore& clipboard, std::uint32_t& format,
                               std::string& data) const;

    // The data decoded into the image; the header's size gives the image's.
    void DecodeImage();
    // The image encoded into the data, line by line and plane by plane.
    void EncodeImage();
    // The header for saving the image as it is.
    void FillSaveHeader();
    // One plane line in runs of at most 63 equal bytes; a single byte of 0xC0 or more takes a
    // run of one.
    static void EncodePlaneLine(const std::uint8_t* line, std::size_t width, std::string& out);

    const ColorImage& Image() const { return image_; }
    ColorImage& Image() { return image_; }
    const PcxFile& File() const { return file_; }
    PcxFile& File() { return file_; }

  private:
    void DecodeLines(std::size_t lineLength);

    ColorImage image_;
    PcxFile file_;
};

// Registers the class for the extension "PCX" and its clipboard format.
void RegisterPCXImage(PictureRegistry& registry, ClipboardStore& clipboard);
void UnregisterPCXImage(PictureRegistry& registry);

}  // namespace quern
