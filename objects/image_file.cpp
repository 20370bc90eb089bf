#include "objects/image_file.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/render_cache.h"
#include "platform/files.h"
#include "raster/graphicfile.h"

namespace quern {

void ImageFile::Load(const SectionReader& s) {
    LoadPosition(s);
    widthMm = s.Integer("WIDTH", 0);
    heightMm = s.Integer("HEIGHT", 0);
    rotation = Rotation::FromDegrees(s.Integer("Rotate", 0));
    fileName = s.Template("FileName");
}

void ImageFile::AppendCommands(const JobContext& job, std::string_view record,
                               std::string& out) const {
    const DotPosition at = job.PositionOf(*this);
    auto hd = static_cast<std::int32_t>(at.h);
    auto vd = static_cast<std::int32_t>(at.v);
    // A file that is not there prints nothing, as ever.
    const std::string file =
        job.FindFile(std::string(Trim(job.ComposeValue(fileName, 'C', record)))).path;
    const std::optional<FileStamp> stamp = StampOf(file);
    if (!stamp) {
        if (HostDrawingNote* note = job.Cache().DrawingNote())
            note->missingFile = Trim(job.ComposeValue(fileName, 'C', record));
        return;
    }
    job.RefuseOutputFile(file);
    GraphicRequest request;
    request.sized = widthMm > 0 || heightMm > 0;
    if (request.sized) {
        request.width = job.Dots(widthMm);
        request.height = job.Dots(heightMm);
    }
    request.rotation = rotation.code;
    // A size the graphic command cannot carry stops the job before the picture is decoded.
    const auto checkSize = [](std::int32_t width, std::int32_t height) {
        if (width >= 8 && height > 0)
            CheckGraphicSize(width, height);
    };
    const MonoBitmap& image = job.Cache().ImagesOf(*this).Render(file, *stamp, request, checkSize);
    // A turned image keeps its corner at the anchor: up by its height for 90°, up and left for
    // 180°, left by its width for 270°. A position moved below 0 becomes 1 (for 90° only the
    // vertical one).
    const std::int32_t w = image.Width(), h = image.Height();
    const std::int32_t r = rotation.code;
    if (r == 1 || r == 2)
        vd -= h;
    if (r == 2 || r == 3)
        hd -= w;
    if (rotation.IsTurned() && vd < 0)
        vd = 1;
    if ((r == 2 || r == 3) && hd < 0)
        hd = 1;
    if (w < 8 || h <= 0)
        return;
    AppendGraphicPlacement(out, 0, hd + positionAdds.h, vd + positionAdds.v, image);
}

}  // namespace quern
