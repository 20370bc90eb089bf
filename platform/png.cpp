/*
 * Writes one-bit pictures to PNG files through libpng. WritePng opens the file, sets up libpng's
 * structures and leaves the calls that may fail to WriteImage, whose false result it raises as a
 * QuernError. WriteDebugPng only builds a file name and hands over to WritePng.
 */
#include "platform/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/error.h"

namespace quern {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by a long jump back into WriteImage, which then returns false.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool WriteImage(png_structp png, png_infop info, const MonoBitmap& picture, std::FILE* file) {
    // Must come before the libpng calls below, as their errors jump back here. No object with a
    // destructor may be created in this function, since the jump would skip it.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Stored rows already are what a 1-bit greyscale PNG wants: 0 black, 1 white, the
    // leftmost dot in the top bit.
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
                 static_cast<png_uint_32>(picture.Height()), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.Height(); ++y)
        png_write_row(png, picture.Row(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void WritePng(const MonoBitmap& image, const std::string& path) {
    // PNG does not allow a width or height of zero, so an empty picture is written as a single
    // dot.
    const MonoBitmap blank(1, 1);
    const MonoBitmap& picture = image.Empty() ? blank : image;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw QuernError("Cannot create file \"" + path + "\". " + std::strerror(errno));

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    struct Release {
        // Holds the addresses of the two pointers, as libpng's destroy call wants them, and so
        // also covers the case where creating either one failed. Being declared after `file`, it
        // runs before the file is closed.
        png_structp* png;
        png_infop* info;
        ~Release() { png_destroy_write_struct(png, info); }
    } release{&png, &info};
    if (info == nullptr)
        throw QuernError("Cannot create file \"" + path + "\". out of memory");

    // The flush brings out errors in bytes still buffered, such as a full disk, while they can be
    // raised; FileClose drops the result of fclose.
    if (!WriteImage(png, info, picture, file.get()) || std::fflush(file.get()) != 0)
        throw QuernError("Write error on \"" + path + "\". " + std::strerror(errno));
}

void WriteDebugPng(const MonoBitmap& image, const std::string& dir, std::string_view name,
                   int number) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    // Name "a b/1" with number 7 in folder "out" gives "out/a_b_1-0007.png". A slash in the name
    // is replaced too, so it cannot lead into another folder.
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        path += plain ? c : '_';
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%04d.png", number);
    WritePng(image, path + suffix);
}

}  // namespace quern
