#include "platform/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <string>

#include "platform/error.h"

namespace quern {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings stay silent, except the data ending before the picture does: the decoder would
// fill the rest with grey, which prints as a black block.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        OnError(info);
}

void SilentOutput(j_common_ptr) {}

// Adobe CMYK and YCCK pictures carry their inks inverted.
Rgb FromInvertedCmyk(const JSAMPLE* p) {
    const auto scale = [k = p[3]](JSAMPLE v) { return static_cast<std::uint8_t>(v * k / 255); };
    return {scale(p[0]), scale(p[1]), scale(p[2])};
}

// Decodes into `out`, which lives in the caller's frame. Only plain C objects live in this
// frame, so the decoder's long jump back to it skips no destructor. False with the message
// on failure.
bool Decode(std::string_view bytes, ColorImage& out, std::string& message) {
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = SilentOutput;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        message = err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    out = ColorImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        jpeg_read_scanlines(&info, line, 1);
        if (y >= out.Height())
            continue;
        const JSAMPLE* p = line[0];
        for (int x = 0; x < out.Width(); ++x, p += info.output_components)
            out.SetPixel(x, y, cmyk ? FromInvertedCmyk(p) : Rgb{p[0], p[1], p[2]});
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

ColorImage DecodeJPEG(std::string_view bytes) {
    ColorImage image;
    std::string message;
    if (!Decode(bytes, image, message))
        throw QuernError("JPEG error: " + message);
    return image;
}

}  // namespace quern
