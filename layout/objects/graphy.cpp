/*
 * Loads picture objects from the layout and, for a record, turns the named file into a graphic
 * command. The file name is a template, so the picture can change with the record, and rendering
 * goes through the object's own image cache.
 */
#include "layout/objects/graphy.h"

#include "layout/kirolabel.h"
#include "platform/files.h"
#include "commands/writer.h"
#include "raster/graphicdata.h"

namespace quern {

void TKiroLabel::LoadGraphy(const std::string& section) {
    auto object = std::make_unique<TKiroGraphy>();
    object->Name = section;
    ReadPosition(*object);
    object->WIDTH = Ini().ReadInteger(section, "WIDTH", 0);
    object->HEIGHT = Ini().ReadInteger(section, "HEIGHT", 0);
    object->Rotate = RotationCode(Ini().ReadInteger(section, "Rotate", 0));
    object->FileName = ReadTemplate(section, "FileName");
    Objects.Add(std::move(object));
}

std::string TKiroGIN::GraphicFileCommands(const TKiroGraphy& o, std::string_view record) const {
    std::int32_t hd = HorizontalDots(Label.HorizontalOffset, o.Horizontal);
    std::int32_t vd = Label.Dots(o.Vertical);
    const std::string fileName(Trim(ComposeValue(o.FileName, 'C', record)));
    const std::optional<FileStamp> stamp = StampOf(fileName);
    // A file without a stamp ends the work before the cache is asked for an image.
    if (!stamp)
        return {};

    GraphicRequest request;
    // One size above 0 is enough to set both request fields; the other is then passed on as the
    // dots of 0.
    request.sized = o.WIDTH > 0 || o.HEIGHT > 0;
    if (request.sized) {
        request.width = Label.Dots(o.WIDTH);
        request.height = Label.Dots(o.HEIGHT);
    }
    request.rotation = o.Rotate;
    const MonoBitmap& image = o.Images.Render(fileName, *stamp, request);

    // A turned image keeps its corner at the anchor: up by its height for 90°, up and left for
    // 180°, left by its width for 270°. A position moved below 0 becomes 1 (for 90° only the
    // vertical one).
    const std::int32_t w = image.Width(), h = image.Height();
    // Turned by 180°, a 100 × 40 image at hd 50, vd 60 moves to -50 and 20; hd becomes 1, so 2 and
    // 21 are sent.
    if (o.Rotate == 1 || o.Rotate == 2)
        vd -= h;
    if (o.Rotate == 2 || o.Rotate == 3)
        hd -= w;
    if (o.Rotate >= 1 && o.Rotate <= 3 && vd < 0)
        vd = 1;
    if ((o.Rotate == 2 || o.Rotate == 3) && hd < 0)
        hd = 1;
    if (w < 8 || h <= 0)
        return {};
    std::string out;
    AppendGraphicPlacement(out, 0, hd + 1, vd + 1, image);
    return out;
}

}  // namespace quern
