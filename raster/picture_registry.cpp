/*
 * Loads, saves, resizes and copies 24-bit bitmaps through the BMP reader and writer, and picks a
 * picture class by file extension. A picture asks the registry for an entry, has its factory make
 * an empty graphic and lets that graphic read the file. Copies between classes go through Assign
 * and AssignTo, which may call each other across the two objects.
 */
#include "raster/picture_registry.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/files.h"
#include "raster/bmpfile.h"

namespace quern {

void BitmapGraphic::LoadFromFile(const std::string& fileName) {
    image = ToColorImage(LoadBMPFile(fileName));
}

void BitmapGraphic::SaveToFile(const std::string& fileName) {
    WriteWholeFile(fileName, EncodeBMP(image));
}

void BitmapGraphic::LoadFromStream(std::istream& stream) {
    // Takes the stream to its end, so nothing after the BMP data is left for a later reader.
    const std::string bytes{std::istreambuf_iterator<char>(stream),
                            std::istreambuf_iterator<char>()};
    image = ToColorImage(ReadBMP(bytes));
}

void BitmapGraphic::SaveToStream(std::ostream& stream) const {
    const std::string bytes = EncodeBMP(image);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BitmapGraphic::SetWidth(int width) {
    if (width >= 0)
        image.Resize(width, image.Height());
}

void BitmapGraphic::SetHeight(int height) {
    if (height >= 0)
        image.Resize(image.Width(), height);
}

void BitmapGraphic::Draw(ColorImage& canvas, int x, int y, int w, int h) const {
    StretchDraw(image, canvas, x, y, w, h);
}

void BitmapGraphic::Assign(const Graphic& source) {
    if (const auto* bitmap = dynamic_cast<const BitmapGraphic*>(&source))
        image = bitmap->image;
    else
        source.AssignTo(*this);
}

void BitmapGraphic::AssignTo(Graphic& destination) const {
    destination.Assign(*this);
}

void PictureRegistry::Register(std::string_view extension, std::string_view description,
                               Factory create) {
    // Dropping the old entry first keeps one class per extension, in any case of letters: "pcx"
    // replaces "PCX".
    Unregister(extension);
    entries_.push_back({std::string(extension), std::string(description), create});
}

void PictureRegistry::Unregister(std::string_view extension) {
    std::erase_if(entries_,
                  [extension](const Entry& e) { return SameTextAscii(e.extension, extension); });
}

const PictureRegistry::Entry* PictureRegistry::Find(std::string_view extension) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [extension](const Entry& e) {
        return SameTextAscii(e.extension, extension);
    });
    // The pointer goes into the vector, so it holds only until the next Register or Unregister.
    return found == entries_.end() ? nullptr : &*found;
}

void Picture::LoadFromFile(const std::string& fileName, const PictureRegistry& registry) {
    std::string_view extension = ExtensionPart(fileName);
    // Drops the leading dot, as entries are held without it; an empty extension has nothing to
    // drop.
    extension.remove_prefix(extension.empty() ? 0 : 1);
    const PictureRegistry::Entry* entry = registry.Find(extension);
    if (entry == nullptr)
        throw QuernError("Q305", {{"extension", extension}});
    std::unique_ptr<Graphic> graphic = entry->create();
    graphic->LoadFromFile(fileName);
    // Replaced only after the load succeeded, so a file that fails to load leaves the earlier
    // picture in place.
    graphic_ = std::move(graphic);
}

}  // namespace quern
