/*
 * Draws each label picture on a PDF page of its own with cairo, whose stream output is gathered in
 * a string. Each cairo status is turned into a QuernError, and the smart pointers release the
 * cairo objects if one is thrown.
 */
#include "app/job_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>

#include "platform/error.h"

namespace quern {

namespace {

// An inch has 72 points and 25.4 mm.
constexpr double kPointsPerMm = 72.0 / 25.4;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_status_t status, const std::string& what) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw QuernError("PDF: " + what + ": " + cairo_status_to_string(status));
}

}  // namespace

std::string JobPdf(const std::vector<std::string>& pictures, double dotsPerMm) {
    std::string pdf;
    // At 8 dots per mm a dot is 0.354 points, so a label 800 dots wide gets a page about 283.5
    // points wide. A density of 0 or less counts as 8.
    const double pointsPerDot = kPointsPerMm / (dotsPerMm > 0 ? dotsPerMm : 8.0);
    // Each page gets its label's size; a document without labels has one empty page.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_pdf_surface_create_for_stream(Append, &pdf, 100 * kPointsPerMm, 60 * kPointsPerMm),
        cairo_surface_destroy);
    Check(cairo_surface_status(surface.get()), "surface");
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
    for (const auto& path : pictures) {
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> picture(
            cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
        Check(cairo_surface_status(picture.get()), path);
        const int width = cairo_image_surface_get_width(picture.get());
        const int height = cairo_image_surface_get_height(picture.get());
        // The size holds for the current page, so it must be set before anything is drawn on it.
        cairo_pdf_surface_set_size(surface.get(), width * pointsPerDot, height * pointsPerDot);
        cairo_save(cr.get());
        cairo_scale(cr.get(), pointsPerDot, pointsPerDot);
        cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
        // One dot stays one sharp square.
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
        cairo_paint(cr.get());
        // Undoes the scale, which would otherwise multiply from page to page.
        cairo_restore(cr.get());
        cairo_show_page(cr.get());
        Check(cairo_status(cr.get()), path);
    }
    if (pictures.empty())
        cairo_show_page(cr.get());
    cr.reset();
    // Finishing sends the rest of the document through Append, so the string is complete only
    // after this.
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()), "finish");
    return pdf;
}

}  // namespace quern
