/*
 * Decodes BMP bytes into the program's image types and writes 24-bit files. ReadHeader checks the
 * header first and gives a Header with sizes, masks, palette and data offset; ReadBMP then picks
 * the run-length, indexed or colour reader from its compression and depth. The readers rely on
 * those checks, so none may run on a Header that ReadHeader did not fill. A faulty header or too
 * little uncompressed data raises, while run-length data that stops early gives the part decoded
 * so far.
 */
#include "raster/bmpfile.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/error.h"
#include "platform/files.h"

namespace quern {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

[[noreturn]] void ThrowInvalid() {
    throw QuernError("Q301");
}

// Little-endian read with its own bounds check, so header fields can be read at any offset without
// testing the length first. Bytes 34 12 give 0x1234.
std::uint32_t U16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size())
        ThrowInvalid();
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

std::uint32_t U32(std::string_view b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// One colour channel of a bit-field pixel, scaled to 0-255.
struct Channel {
    // A mask of 0 leaves max at 0, and Of then gives 0 instead of dividing by it.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        // The mask's lowest set bit gives the shift, and the shifted mask is the largest value the
        // field can hold. 0x03E0 gives shift 5 and max 31, so a field of 16 becomes 16 * 255 / 31
        // = 131; an 8-bit field has max 255 and comes through unchanged.
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    std::uint8_t Of(std::uint32_t pixel) const {
        if (max == 0)
            return 0;
        return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
    }
};

struct Header {
    // 64 bits wide, so that taking the absolute value of the lowest 32-bit height cannot overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top first
    int bits = 0;
    std::uint32_t compression = kRgb;
    // Red, green, blue; they stay 0 unless the compression is one of the bit-field kinds.
    std::uint32_t masks[3] = {0, 0, 0};
    std::vector<Rgb> palette;
    std::size_t dataOffset = 0;
};

Header ReadHeader(std::string_view b, std::string_view source) {
    // The 4 bytes past the file header are the info header's size, which decides the layout of all
    // that follows.
    if (b.size() < kFileHeaderSize + 4 || b.substr(0, 2) != "BM")
        ThrowInvalid();
    Header h;
    h.dataOffset = U32(b, 10);
    const std::size_t infoSize = U32(b, kFileHeaderSize);
    const std::size_t info = kFileHeaderSize;
    std::size_t paletteAt = info + infoSize;
    std::size_t entrySize = 4;
    std::uint32_t colours = 0;
    // The short header has unsigned 16-bit sizes, so its pictures are always bottom-up, and its
    // palette entries are 3 bytes with no filler. It has no colour count: colours stays 0, which
    // means a full palette below.
    if (infoSize == kCoreHeaderSize) {
        h.width = U16(b, info + 4);
        h.height = U16(b, info + 6);
        h.bits = static_cast<int>(U16(b, info + 10));
        entrySize = 3;
    } else if (infoSize >= kInfoHeaderSize) {
        h.width = static_cast<std::int32_t>(U32(b, info + 4));
        h.height = static_cast<std::int32_t>(U32(b, info + 8));
        h.bits = static_cast<int>(U16(b, info + 14));
        h.compression = U32(b, info + 16);
        colours = U32(b, info + 32);
        if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
            // The masks start 40 bytes into the header area, whether they follow a 40-byte header
            // or are part of a longer one.
            for (int i = 0; i < 3; ++i)
                h.masks[i] = U32(b, info + 40 + 4 * static_cast<std::size_t>(i));
            if (infoSize == kInfoHeaderSize)
                paletteAt += h.compression == kBitFields ? 12 : 16;
        }
    } else {
        ThrowInvalid();
    }
    // Only the height's sign has a meaning, the row order.
    if (h.width < 0)
        ThrowInvalid();
    // Must come before the readers run: they allocate by these sizes, and ReadBMP narrows them to
    // int.
    CheckPictureSize(h.width, std::abs(h.height), source);
    // Each compression goes with certain depths only. The readers count on this: ReadIndexed
    // divides 8 by the depth, and ReadColour takes whole bytes a pixel.
    const bool valid = (h.compression == kRgb && (h.bits == 1 || h.bits == 4 || h.bits == 8 ||
                                                  h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                       (h.compression == kRle8 && h.bits == 8) ||
                       (h.compression == kRle4 && h.bits == 4) ||
                       ((h.compression == kBitFields || h.compression == kAlphaBitFields) &&
                        (h.bits == 16 || h.bits == 32));
    if (!valid)
        ThrowInvalid();
    if (h.bits <= 8) {
        const std::uint32_t full = 1u << h.bits;
        // A count of 0 or one above what the depth can index means the full table: 16 entries at 4
        // bits, 256 at 8.
        const std::uint32_t count = colours == 0 || colours > full ? full : colours;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = paletteAt + i * entrySize;
            if (at + 3 > b.size())
                ThrowInvalid();
            // Entries are stored blue, green, red; the fourth byte of a long entry is not read.
            h.palette.push_back({static_cast<std::uint8_t>(b[at + 2]),
                                 static_cast<std::uint8_t>(b[at + 1]),
                                 static_cast<std::uint8_t>(b[at])});
        }
    }
    if (h.dataOffset > b.size())
        ThrowInvalid();
    return h;
}

// Palette indexes of an uncompressed picture.
IndexedImage ReadIndexed(std::string_view b, const Header& h, int w, int rows, bool topDown) {
    // Rows are padded to whole 4-byte units: 10 dots of 4 bits are 40 bits, (40 + 31) / 32 = 2
    // units, 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(w) * h.bits + 31) / 32 * 4;
    // One test for the whole picture, last row's padding included, so the loops below need none.
    if (h.dataOffset + stride * rows > b.size())
        ThrowInvalid();
    IndexedImage image(w, rows, h.palette);
    const int perByte = 8 / h.bits;
    const unsigned mask = (1u << h.bits) - 1;
    for (int r = 0; r < rows; ++r) {
        const auto* in =
            reinterpret_cast<const std::uint8_t*>(b.data() + h.dataOffset + stride * r);
        std::uint8_t* row = image.Row(topDown ? r : rows - 1 - r);
        for (int x = 0; x < w; ++x) {
            // The leftmost dot sits in the highest bits: at 4 bits a dot, x = 0 shifts by 4 and x
            // = 1 by 0.
            const int shift = 8 - h.bits * (x % perByte + 1);
            row[x] = static_cast<std::uint8_t>((in[x / perByte] >> shift) & mask);
        }
    }
    return image;
}

ColorImage ReadColour(std::string_view b, const Header& h, int w, int rows, bool topDown) {
    const int bytes = h.bits / 8;
    const std::size_t stride = (static_cast<std::size_t>(w) * h.bits + 31) / 32 * 4;
    if (h.dataOffset + stride * rows > b.size())
        ThrowInvalid();
    ColorImage image(w, rows);
    std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    // Uncompressed 16-bit pixels have 5 bits a channel, 24- and 32-bit ones 8. Bit-field pictures
    // keep the file's masks.
    if (h.compression == kRgb && h.bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (h.compression == kRgb) {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int r = 0; r < rows; ++r) {
        const auto* in =
            reinterpret_cast<const std::uint8_t*>(b.data() + h.dataOffset + stride * r);
        const int y = topDown ? r : rows - 1 - r;
        for (int x = 0; x < w; ++x, in += bytes) {
            std::uint32_t pixel = 0;
            // The first byte is the lowest: 10 20 30 in hex becomes 0x302010, so red, the third
            // byte, is 0x30.
            for (int i = bytes - 1; i >= 0; --i)
                pixel = pixel << 8 | in[i];
            image.SetPixel(x, y, {red.Of(pixel), green.Of(pixel), blue.Of(pixel)});
        }
    }
    return image;
}

// RLE8 and RLE4: runs of one index (or, in RLE4, two alternating ones), literal groups padded
// to whole 16-bit words, and the escapes end of line (0 0), end of picture (0 1) and move
// (0 2 dx dy). Dots no code reaches stay white.
IndexedImage ReadRunLength(std::string_view b, const Header& h, int w, int rows, bool topDown) {
    std::vector<Rgb> palette = h.palette;
    auto white = std::find(palette.begin(), palette.end(), kWhite);
    // When white is missing this is the palette's size, the very index push_back gives it below.
    std::uint8_t whiteIndex = static_cast<std::uint8_t>(white - palette.begin());
    if (white == palette.end()) {
        if (palette.size() >= 256)
            whiteIndex = 0;
        else
            palette.push_back(kWhite);
    }
    IndexedImage image(w, rows, std::move(palette), whiteIndex);
    const bool four = h.compression == kRle4;
    const auto* data = reinterpret_cast<const std::uint8_t*>(b.data());
    std::size_t pos = h.dataOffset;
    const std::size_t end = b.size();
    std::int64_t x = 0, line = 0;
    // Dots outside the picture are dropped, but x still advances, so an overlong run is clipped
    // and does not wrap onto the next line.
    const auto put = [&](std::uint8_t index) {
        if (x < w && line < rows)
            image.SetIndex(static_cast<int>(x), static_cast<int>(topDown ? line : rows - 1 - line),
                           index);
        ++x;
    };
    // Codes come in pairs, so two bytes must be left.
    while (pos + 1 < end && line < rows) {
        const std::uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // In RLE4 the high half comes first: count 3 with value 0x12 gives 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
        } else if (value == 0) {
            x = 0;
            ++line;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 1 >= end)
                break;
            // The move is relative and line counts in file order, so in a bottom-up picture it
            // goes upwards.
            x += data[pos];
            line += data[pos + 1];
            pos += 2;
        } else {
            // Five RLE4 dots take 3 bytes, and pos then moves on by 4 to stay on a 16-bit
            // boundary.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (pos + bytes > end)
                break;
            for (int i = 0; i < value; ++i) {
                const std::uint8_t byte = data[pos + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            pos += bytes + (bytes & 1);
        }
    }
    return image;
}

void PutU16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

AnyImage ReadBMP(std::string_view bytes, std::string_view source) {
    const Header h = ReadHeader(bytes, source);
    const int w = static_cast<int>(h.width);
    const int rows = static_cast<int>(std::abs(h.height));
    const bool topDown = h.height < 0;
    // Tested before the depth: run-length pictures also have 4 or 8 bits, and ReadIndexed would
    // take their codes for packed dots.
    if (h.compression == kRle8 || h.compression == kRle4)
        return ReadRunLength(bytes, h, w, rows, topDown);
    if (h.bits > 8)
        return ReadColour(bytes, h, w, rows, topDown);
    IndexedImage indexed = ReadIndexed(bytes, h, w, rows, topDown);
    if (h.bits != 1)
        return indexed;
    MonoBitmap mono(w, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w; ++x) {
            // The colour decides, not the index, so either index may be the black one.
            if (!IsNearWhite(indexed.Pixel(x, y)))
                mono.SetPixel(x, y, true);
        }
    }
    return mono;
}

// Only the header is checked, so a picture whose pixel data is cut short still gives a size here
// and raises in ReadBMP.
std::pair<std::int64_t, std::int64_t> BMPSize(std::string_view bytes, std::string_view source) {
    const Header h = ReadHeader(bytes, source);
    return {h.width, std::abs(h.height)};
}

AnyImage LoadBMPFile(const std::string& fileName) {
    return ReadBMP(ReadRegularFile(fileName, kMaxPictureFileBytes), fileName);
}

std::string EncodeBMP(const ColorImage& image) {
    const auto w = static_cast<std::uint32_t>(image.Width());
    const auto h = static_cast<std::uint32_t>(image.Height());
    // Two dots take 6 bytes, padded to 8; with one row the file is 54 + 8 = 62 bytes.
    const std::uint32_t stride = (w * 3 + 3) / 4 * 4;
    const auto offset = static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize);
    std::string out = "BM";
    PutU32(out, offset + stride * h);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, kInfoHeaderSize);
    PutU32(out, w);
    PutU32(out, h);
    PutU16(out, 1);   // planes
    PutU16(out, 24);  // bits a pixel
    PutU32(out, kRgb);
    PutU32(out, stride * h);
    PutU32(out, 2835);  // 72 dots an inch, in dots a metre
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // The height was written as positive, which means bottom row first.
    for (int y = image.Height() - 1; y >= 0; --y) {
        const std::uint8_t* row = image.Row(y);
        for (std::uint32_t x = 0; x < w; ++x, row += 3) {
            out += static_cast<char>(row[2]);
            out += static_cast<char>(row[1]);
            out += static_cast<char>(row[0]);
        }
        out.append(stride - w * 3, '\0');
    }
    return out;
}

// A colour picture is copied as it is; others are filled dot by dot, an indexed one through its
// palette.
ColorImage ToColorImage(const AnyImage& image) {
    if (const auto* colour = std::get_if<ColorImage>(&image))
        return *colour;
    ColorImage out(WidthOf(image), HeightOf(image));
    for (int y = 0; y < out.Height(); ++y) {
        for (int x = 0; x < out.Width(); ++x) {
            if (const auto* mono = std::get_if<MonoBitmap>(&image))
                out.SetPixel(x, y, mono->IsBlack(x, y) ? kBlack : kWhite);
            else
                out.SetPixel(x, y, std::get<IndexedImage>(image).Pixel(x, y));
        }
    }
    return out;
}

}  // namespace quern
