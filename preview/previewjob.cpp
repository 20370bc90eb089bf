/*
 * Works out the size of a label picture in dots and streams a job file through the preview
 * interpreter. PreviewJobFile takes the frame from JobFileGeometry, sets up the output folder and
 * the interpreter that uses it, then feeds the file in 64 KiB pieces and calls Finish once the end
 * is reached. A failed open or read, or a file over the cap, leaves with a QuernError before
 * Finish.
 */
#include "preview/previewjob.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "preview/contactsheet.h"
#include "preview/interpreter.h"

namespace quern {

std::optional<std::pair<double, double>> ParseLabelSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto width = ParseRealText(text.substr(0, x));
    const auto height = ParseRealText(text.substr(x + 1));
    // Written as !(w > 0), the tests also turn away a NaN, which w <= 0 would let through.
    if (!width || !height || !(*width > 0) || !(*height > 0) || *width > 1e5 || *height > 1e5)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

PreviewGeometry JobFileGeometry(const PreviewRequest& request) {
    const int dpi = request.dpi > 0 ? request.dpi : 203;
    PreviewGeometry geometry;
    // Whole dots a millimetre: 203 / 25.4 is 7.99 and becomes 8, so a 100 mm label is 800 dots
    // wide; 300 gives 12.
    geometry.dotsPerMm = static_cast<int>(dpi / 25.4 + 0.5);
    geometry.width =
        RoundHalfAway(static_cast<long double>(request.labelWidthMm) * geometry.dotsPerMm);
    geometry.height =
        RoundHalfAway(static_cast<long double>(request.labelHeightMm) * geometry.dotsPerMm);
    return geometry;
}

void PreviewJobFile(const PreviewRequest& request) {
    std::FILE* file = std::fopen(request.jobFile.c_str(), "rb");
    if (file == nullptr) {
        if (!FileExists(request.jobFile))
            throw QuernError(Tr("找不到工作檔 ") + request.jobFile);
        throw QuernError("Cannot open file \"" + request.jobFile + "\". " + std::strerror(errno));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    const PreviewGeometry geometry = JobFileGeometry(request);
    PreviewFolder folder(request.folder, std::string(FileNamePart(request.jobFile)));
    PreviewInterpreter preview(geometry, request.codePage, folder);
    std::string buffer(1 << 16, '\0');
    std::int64_t total = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        // Counted before the piece is fed, so the piece that crosses the cap does not reach the
        // interpreter; earlier pieces already have.
        total += static_cast<std::int64_t>(n);
        // The same message as for any other input over its cap.
        if (total > kMaxJobFileBytes)
            throw QuernError("檔案 \"" + request.jobFile + "\" 過大: 上限 " +
                             std::to_string(kMaxJobFileBytes) + " 位元組");
        if (n > 0)
            preview.Feed(std::string_view(buffer.data(), n));
        // A short read means end of file or an error, and only ferror tells them apart.
        if (n < buffer.size()) {
            if (std::ferror(file))
                throw QuernError("Read error on \"" + request.jobFile + "\". " +
                                 std::strerror(errno));
            break;
        }
    }
    preview.Finish();
}

}  // namespace quern
