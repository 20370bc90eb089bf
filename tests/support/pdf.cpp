#include "support/pdf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "support/run.h"

namespace quern::test {

RenderedPage RenderPdfPage(const std::string& pdfPath, int page, double dpi) {
    TempDir dir;
    // A hair below, so that a page of N pixels' size is not rounded up to N + 1.
    const RunResult r =
        RunProgram("/usr/bin/pdftoppm",
                   {"-gray", "-r", std::to_string(dpi * 0.99999), "-f", std::to_string(page), "-l",
                    std::to_string(page), "-singlefile", pdfPath, dir / "page"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.status != 0 || !std::filesystem::exists(dir / "page.pgm"))
        return {};
    const std::string pgm = ReadFile(dir / "page.pgm");
    // "P5", width, height, maximum value, one blank, then the pixels.
    std::size_t at = 0;
    std::string fields[4];
    for (std::string& field : fields) {
        while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at])))
            ++at;
        while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at])))
            field += pgm[at++];
    }
    RenderedPage rendered;
    if (fields[0] != "P5" || fields[3] != "255" || at >= pgm.size()) {
        ADD_FAILURE() << "not a grey PGM picture";
        return {};
    }
    rendered.width = std::stoi(fields[1]);
    rendered.height = std::stoi(fields[2]);
    rendered.pixels = pgm.substr(at + 1);
    EXPECT_EQ(rendered.pixels.size(), static_cast<std::size_t>(rendered.width) * rendered.height);
    return rendered;
}

}  // namespace quern::test
