// Picture classes and the picture registry: an image class per file extension, so that a
// picture file of any registered kind can be loaded through one call.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/images/image.h"

namespace quern {

// An image of one picture class: loaded, saved, drawn and copied.
class Graphic {
  public:
    virtual ~Graphic() = default;

    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void LoadFromStream(std::istream& stream) = 0;
    virtual void SaveToStream(std::ostream& stream) const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Empty() const = 0;
    // Draws the image stretched into the rectangle (x, y, w, h) of the canvas.
    virtual void Draw(ColorImage& canvas, int x, int y, int w, int h) const = 0;
    // Takes a copy of the source's picture.
    virtual void Assign(const Graphic& source) = 0;
    // Hands a copy of this picture to the destination.
    virtual void AssignTo(Graphic& destination) const = 0;
};

// The plain bitmap: a 24-bit picture, read from BMP files and saved as 24-bit BMP.
class BitmapGraphic : public Graphic {
  public:
    BitmapGraphic() = default;
    explicit BitmapGraphic(ColorImage bitmap) : image(std::move(bitmap)) {}

    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) override;
    void LoadFromStream(std::istream& stream) override;
    void SaveToStream(std::ostream& stream) const override;
    int Width() const override { return image.Width(); }
    int Height() const override { return image.Height(); }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    bool Empty() const override { return image.Empty(); }
    void Draw(ColorImage& canvas, int x, int y, int w, int h) const override;
    // A bitmap is copied; any other picture hands itself over (its AssignTo).
    void Assign(const Graphic& source) override;
    void AssignTo(Graphic& destination) const override;

    ColorImage image;
};

// The picture classes by file extension.
class PictureRegistry {
  public:
    using Factory = std::unique_ptr<Graphic> (*)();
    struct Entry {
        std::string extension;  // without the dot, as registered
        std::string description;
        Factory create;
    };

    // Registers the class for the extension (without its dot), replacing an earlier one.
    void Register(std::string_view extension, std::string_view description, Factory create);
    void Unregister(std::string_view extension);
    // The entry of the extension, compared without regard to ASCII case; nullptr if none.
    const Entry* Find(std::string_view extension) const;

  private:
    std::vector<Entry> entries_;
};

// Holds one picture of any class.
class Picture {
  public:
    Graphic* GetGraphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Loads the file with the class registered for its extension; an extension without
    // a class raises "Unknown picture file extension (.ext)".
    void LoadFromFile(const std::string& fileName, const PictureRegistry& registry);

  private:
    std::unique_ptr<Graphic> graphic_;
};

}  // namespace quern
