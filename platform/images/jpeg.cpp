#include "platform/images/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <string>
#include <utility>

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

// Warnings about damaged or missing picture data are errors: the decoder would fill what it
// cannot read with grey or leave it out of step, which prints as a black block. Other
// warnings (an unknown file revision, say) and trace messages stay silent.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            OnError(info);
        default:
            break;
    }
}

void SilentOutput(j_common_ptr) {}

// Adobe CMYK and YCCK pictures carry their inks inverted.
Rgb FromInvertedCmyk(const JSAMPLE* p) {
    const auto scale = [k = p[3]](JSAMPLE v) { return static_cast<std::uint8_t>(v * k / 255); };
    return {scale(p[0]), scale(p[1]), scale(p[2])};
}

// Decodes into `out`, which lives in the caller's frame. Only plain C objects live in this
// frame, so the decoder's long jump back to it skips no destructor. False with the message
// on failure. Without `out`, or for a picture beyond the caps, only the header is read: `size`
// says how large it is.
bool Decode(std::string_view bytes, ColorImage* out, std::string& message,
            std::pair<std::int64_t, std::int64_t>& size) {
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
    size = {info.image_width, info.image_height};
    if (out == nullptr || size.first > kMaxPictureSide || size.second > kMaxPictureSide ||
        size.first * size.second > kMaxPicturePixels) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    *out = ColorImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        jpeg_read_scanlines(&info, line, 1);
        if (y >= out->Height())
            continue;
        const JSAMPLE* p = line[0];
        for (int x = 0; x < out->Width(); ++x, p += info.output_components)
            out->SetPixel(x, y, cmyk ? FromInvertedCmyk(p) : Rgb{p[0], p[1], p[2]});
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> JPEGSize(std::string_view bytes, std::string_view source) {
    std::pair<std::int64_t, std::int64_t> size;
    std::string message;
    if (!Decode(bytes, nullptr, message, size))
        throw QuernError("Q304", {{"reason", message}});
    CheckPictureSize(size.first, size.second, source);
    return size;
}

ColorImage DecodeJPEG(std::string_view bytes, std::string_view source) {
    ColorImage image;
    std::string message;
    std::pair<std::int64_t, std::int64_t> size;
    if (!Decode(bytes, &image, message, size))
        throw QuernError("Q304", {{"reason", message}});
    CheckPictureSize(size.first, size.second, source);
    return image;
}

}  // namespace quern
