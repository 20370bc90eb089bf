// Pictures of image files for the graphic file object: the readers (monochrome PCX, JPEG,
// BMP), the rendering into a monochrome image of the size and rotation asked for, and the
// cache that reads a file once for the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/images/bitmap.h"
#include "platform/images/image.h"

namespace quern {

// PCX run-length data: a byte of 0xC0 or more repeats the next byte (its low six bits times);
// any other byte stands for itself. At most n bytes; fewer when the input ends first.
std::string DecodePCXRuns(std::string_view input, std::size_t n);

// A one-plane PCX file as a 1-bit picture, its bits as they stand (a bit 1 is a white dot, the
// file's palette is not consulted). A file with another number of planes raises
// Q303; encoding other than run-length leaves the picture white; rows the data does
// not reach stay white.
MonoBitmap LoadMonochromePCX(const std::string& fileName);

// A JPEG file's picture at full size.
ColorImage LoadJPEGBitmap(const std::string& fileName);

// Every pixel to its grey (77 R + 151 G + 28 B) / 256, in place.
void MakeGreyscale(ColorImage& image);

// The picture of an image file by its extension (".pcx", ".jpg", ".bmp", in any case); none
// for any other extension. Colour BMP pictures come greyed and reduced to the halftone
// palette.
std::optional<AnyImage> ReadGraphicPicture(const std::string& fileName);

// What a graphic file object asks for: a size in dots (when not sized, the picture's own) and a
// rotation code (1 = 90° anticlockwise, 2 = 180°, 3 = 90° clockwise; 0 or less = none).
struct GraphicRequest {
    bool sized = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rotation = 0;
    bool operator==(const GraphicRequest&) const = default;
};

// Called with the rendered image's width and height, known from the request or the file's
// header, before anything is decoded or allocated; raises to refuse the size.
using RenderedSizeCheck = std::function<void(std::int32_t width, std::int32_t height)>;

// The file's picture stretched to the size asked for, each side rounded up to a multiple of
// 8, reduced to black and white and rotated. An empty image when there is nothing to print
// (a file of another kind, and no size asked for). A size beyond the picture caps raises a
// message naming the file, as does `check` for a size it refuses.
MonoBitmap RenderGraphicFile(const std::string& fileName, const GraphicRequest& request,
                             const RenderedSizeCheck& check = {});

// Rendered images of the last few files, by file name, size and modification time and by the
// request, so that a picture printed on every label is read once.
class GraphicFileCache {
  public:
    // The rendered image, rendered now unless an equal one is held.
    const MonoBitmap& Render(const std::string& fileName, const FileStamp& stamp,
                             const GraphicRequest& request, const RenderedSizeCheck& check = {});

  private:
    static constexpr std::size_t kEntries = 8;
    struct Entry {
        std::string fileName;
        FileStamp stamp;
        GraphicRequest request;
        MonoBitmap image;
    };
    std::list<Entry> entries_;  // the last used first
};

}  // namespace quern
