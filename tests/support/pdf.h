// Reads a PDF back with a reader of its own (poppler's pdftoppm).
#pragma once

#include <string>

namespace quern::test {

// A page rendered in greys, one byte a pixel, rows top first.
struct RenderedPage {
    int width = 0, height = 0;
    std::string pixels;
    unsigned char At(int x, int y) const {
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
    }
};

// Renders page `page` (from 1) of the PDF file at `dpi`; a test failure and an empty page when
// the reader fails or says anything on its error output.
RenderedPage RenderPdfPage(const std::string& pdfPath, int page, double dpi);

}  // namespace quern::test
