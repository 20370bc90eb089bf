#include "platform/images/pngwriter.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace quern {

namespace {

[[noreturn]] void ThrowPngError(const std::string& path, const std::string& why) {
    throw QuernError("Q207", {{"file", path}, {"reason", why}});
}

// libpng reports errors through longjmp; the message is kept so that it can be raised
// as an exception once control is back in C++ code.
struct PngState {
    std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
    static_cast<PngState*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Runs the libpng calls; returns the error text, empty on success. Kept free of C++
// objects with destructors, so that a longjmp out of libpng skips none; fillRow must not
// throw.
const char* EncodeRows(std::FILE* file, int width, int height, int colourType, int bitDepth,
                       const std::function<void(int, std::uint8_t*)>* fillRow, std::uint8_t* row,
                       const png_color* palette, PngState* state) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
    if (png == nullptr)
        return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return state->message.c_str();
    }
    png_init_io(png, file);
    // Label pictures are mostly flat areas: the fastest setting compresses them well.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr)
        png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        (*fillRow)(y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

}  // namespace

void WritePng(const std::string& path, int width, int height, PngColour colour,
              const std::function<void(int y, std::uint8_t* row)>& fillRow, const PngGreys& greys) {
    const auto folder = OpenFolder::TryOpen(std::string(FolderPart(path)), true);
    if (!folder)
        ThrowPngError(path, std::strerror(errno));
    WritePng(*folder, std::string(FileNamePart(path)), width, height, colour, fillRow, greys);
}

void WritePng(const OpenFolder& folder, const std::string& name, int width, int height,
              PngColour colour, const std::function<void(int y, std::uint8_t* row)>& fillRow,
              const PngGreys& greys) {
    const std::string path = folder.PathOf(name);
    if (width <= 0 || height <= 0)
        ThrowPngError(path, "empty picture");
    const int channels = colour == PngColour::Rgb ? 3 : 1;
    const int colourType = colour == PngColour::Rgb     ? PNG_COLOR_TYPE_RGB
                           : colour == PngColour::Grey4 ? PNG_COLOR_TYPE_PALETTE
                                                        : PNG_COLOR_TYPE_GRAY;
    png_color palette[4];
    for (int i = 0; i < 4; ++i)
        palette[i] = {greys[i], greys[i], greys[i]};
    const int bitDepth = colour == PngColour::Mono ? 1 : colour == PngColour::Grey4 ? 2 : 8;
    const std::string temp = name + ".part";
    // A part file left by a run that stopped half way.
    folder.Remove(temp);
    const int fd = folder.CreateFile(temp);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        folder.Remove(temp);
        ThrowPngError(path, std::strerror(err));
    }
    const std::size_t rowBytes =
        colour == PngColour::Mono    ? (static_cast<std::size_t>(width) + 7) / 8
        : colour == PngColour::Grey4 ? (static_cast<std::size_t>(width) + 3) / 4
                                     : static_cast<std::size_t>(width) * channels;
    std::vector<std::uint8_t> row(rowBytes);
    PngState state;
    std::string failure;
    try {
        if (const char* err =
                EncodeRows(file, width, height, colourType, bitDepth, &fillRow, row.data(),
                           colour == PngColour::Grey4 ? palette : nullptr, &state)) {
            failure = err;
        }
    } catch (...) {
        std::fclose(file);
        folder.Remove(temp);
        throw;
    }
    if (std::fflush(file) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (std::fclose(file) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (failure.empty() && ::renameat(folder.Fd(), temp.c_str(), folder.Fd(), name.c_str()) != 0)
        failure = std::strerror(errno);
    if (!failure.empty()) {
        folder.Remove(temp);
        ThrowPngError(path, failure);
    }
}

}  // namespace quern
