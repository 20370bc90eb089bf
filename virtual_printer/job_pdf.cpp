/*
 * Writes a PDF as a sequence of pieces, copying compressed PNG data straight from the picture
 * files. Next is a state machine: the first call gives the header, catalogue and page tree; then
 * each picture takes one call for its objects, one or more for its data and one to end the stream;
 * the last piece is the cross-reference table. StartPage reads a picture's structure, and Object
 * records where each object begins for that table. Object numbers are worked out ahead of the
 * writing, so the order of the steps must not change.
 */
#include "virtual_printer/job_pdf.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "fields/numtext.h"
#include "platform/error.h"

namespace quern {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// A document without labels has one empty page of this size.
constexpr double kEmptyWidthMm = 100, kEmptyHeightMm = 60;

// Objects: 1 the catalogue, 2 the page tree, then three a page (the page, its contents, its
// picture).
constexpr std::size_t kObjectsBeforePages = 2;
constexpr std::size_t kObjectsPerPage = 3;

// Page 0 has objects 3, 4 and 5, and page 1 starts at 6. The page tree names these numbers before
// the pages exist, so the writing must keep to them.
std::size_t PageObject(std::size_t page) {
    return kObjectsBeforePages + 1 + kObjectsPerPage * page;
}

// "283.464567", "170.07874", "0": six decimals at most, no trailing zeros, whatever the
// locale.
std::string Number(double value) {
    // 170.078740 becomes 170.07874 and 2.000000 becomes 2. A tiny negative that rounds to -0 gives
    // 0, and so does a value too long for the buffer.
    std::array<char, 64> text{};
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    std::string s(text.data(), ec == std::errc() ? end : text.data());
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s.empty() || s == "-0" ? "0" : s;
}

std::string Ref(std::size_t object) {
    return IntText(static_cast<long long>(object)) + " 0 R";
}

std::uint32_t BigEndian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

[[noreturn]] void Unreadable(const std::string& path, const std::string& why) {
    throw QuernError("Q814", {{"file", path}, {"reason", why}});
}

[[noreturn]] void Unreadable(const std::string& path, const Message& why) {
    throw QuernError("Q814", {{"file", path}, {"reason", why}});
}

// What the page needs to know of a PNG file: its size, how its pixels are stored and where
// its compressed data lies.
struct PngLayout {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0;
    int colours = 1;          // samples a pixel
    std::string colourSpace;  // the PDF colour space
    std::uint64_t dataBytes = 0;
};

}  // namespace

// A density of zero or less falls back to 8 dots per mm. There a dot is 0.354331 points, so 800
// dots make 283.464567.
JobPdfWriter::JobPdfWriter(std::vector<std::string> pictures, double dotsPerMm)
    : pictures_(std::move(pictures)),
      pointsPerDot_(kPointsPerMm / (dotsPerMm > 0 ? dotsPerMm : 8.0)) {}

JobPdfWriter::~JobPdfWriter() = default;

void JobPdfWriter::Object(std::string& out) {
    // written_ covers the earlier pieces, and base_ discounts what the string already held: with
    // 1000 written, base 20 and size 70, the object begins at 1050. Its number is its place in
    // offsets_, so objects must be written in number order.
    offsets_.push_back(written_ + (out.size() - base_));
    out += IntText(static_cast<long long>(offsets_.size())) + " 0 obj\n";
}

// Walks the chunks, noting where the compressed data lies without reading it, then writes the
// page's three objects. The picture's stream is left open for Next to fill and end.
void JobPdfWriter::StartPage(std::string& out) {
    const std::string& path = pictures_[page_];
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_)
        Unreadable(path, std::strerror(errno));
    std::FILE* f = file_.get();
    unsigned char head[8];
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, kSignature, 8) != 0)
        Unreadable(path, Message("png-not-png"));
    PngLayout png;
    std::string palette;
    chunks_.clear();
    chunk_ = 0;
    chunkDone_ = 0;
    for (bool end = false; !end;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8)
            Unreadable(path, Message("png-ends-early"));
        const std::uint32_t length = BigEndian(chunk);
        const std::string type(reinterpret_cast<const char*>(chunk + 4), 4);
        // The chunk's data starts here, past its length and type. The length leaves out the
        // four-byte checksum behind the data, hence the extra 4 in the seeks.
        const long at = std::ftell(f);
        if (length > 0x7FFFFFFF || at < 0)
            Unreadable(path, Message("png-chunk-too-long"));
        if (type == "IHDR" || type == "PLTE") {
            // Room for 256 palette entries of three bytes, which is also the size of the buffer
            // below.
            if (length > 3 * 256)
                Unreadable(path, Message("png-named-chunk-too-long", {{"chunk", type}}));
            unsigned char data[3 * 256];
            if (std::fread(data, 1, length, f) != length)
                Unreadable(path, Message("png-ends-early"));
            if (type == "IHDR") {
                if (length != 13)
                    Unreadable(path, Message("png-header-size"));
                png.width = BigEndian(data);
                png.height = BigEndian(data + 4);
                png.bitDepth = data[8];
                const int colourType = data[9];
                // Compression and filter method 0, not interlaced: the data is what a PDF
                // reader's PNG predictor takes.
                if (data[10] != 0 || data[11] != 0 || data[12] != 0 || png.bitDepth > 8)
                    Unreadable(path, Message("png-kind"));
                // Type 3 leaves colourSpace empty, the sign after the loop that a palette is
                // needed. Types with an alpha channel are refused.
                if (colourType == 0) {
                    png.colourSpace = "/DeviceGray";
                } else if (colourType == 2) {
                    png.colourSpace = "/DeviceRGB";
                    png.colours = 3;
                } else if (colourType != 3) {
                    Unreadable(path, Message("png-kind"));
                }
            } else {
                palette.assign(reinterpret_cast<const char*>(data), length);
            }
            if (std::fseek(f, 4, SEEK_CUR) != 0)
                Unreadable(path, Message("png-ends-early"));
            continue;
        }
        if (type == "IDAT") {
            chunks_.push_back({at, length});
            png.dataBytes += length;
        }
        end = type == "IEND";
        // Seeking past the end of a file succeeds, so a file cut short shows up at the next
        // chunk's read.
        if (!end && std::fseek(f, static_cast<long>(length) + 4, SEEK_CUR) != 0)
            Unreadable(path, Message("png-ends-early"));
    }
    if (png.width == 0 || png.height == 0 || chunks_.empty())
        Unreadable(path, Message("png-no-picture"));
    if (png.colourSpace.empty()) {
        if (palette.empty() || palette.size() % 3 != 0)
            Unreadable(path, Message("png-no-palette"));
        static const char* kHex = "0123456789ABCDEF";
        std::string hex;
        // Plain char may be negative, and 0xFF would then index before the digits; hence the
        // casts. The number put before the hex is the highest index: 6 palette bytes are two
        // colours and give 1.
        for (const char c : palette) {
            hex += kHex[static_cast<unsigned char>(c) >> 4];
            hex += kHex[static_cast<unsigned char>(c) & 15];
        }
        png.colourSpace = "[/Indexed /DeviceRGB " +
                          IntText(static_cast<long long>(palette.size() / 3 - 1)) + " <" + hex +
                          ">]";
    }

    const std::string width = Number(png.width * pointsPerDot_);
    const std::string height = Number(png.height * pointsPerDot_);
    const std::size_t object = PageObject(page_);
    Object(out);
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " + width + " " + height +
           " ] /Resources << /XObject << /Im0 " + Ref(object + 2) + " >> >> /Contents " +
           Ref(object + 1) + " >>\nendobj\n";
    // One dot stays one sharp square: the picture is not smoothed when scaled.
    const std::string contents = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
    // A PDF image fills a unit square, so the matrix in the contents stretches it over the whole
    // page.
    Object(out);
    out += "<< /Length " + IntText(static_cast<long long>(contents.size())) + " >>\nstream\n" +
           contents + "endstream\nendobj\n";
    const std::string bits = IntText(png.bitDepth);
    const std::string columns = IntText(static_cast<long long>(png.width));
    Object(out);
    // The predictor needs the row layout to find each row's leading filter byte: 600 one-bit grey
    // pixels make rows of 1 + 75 bytes. The length is the sum of the IDAT chunks, which together
    // form one compressed stream.
    out += "<< /Type /XObject /Subtype /Image /Width " + columns + " /Height " +
           IntText(static_cast<long long>(png.height)) + " /ColorSpace " + png.colourSpace +
           " /BitsPerComponent " + bits + " /Interpolate false /Filter /FlateDecode " +
           "/DecodeParms << /Predictor 15 /Colors " + IntText(png.colours) + " /BitsPerComponent " +
           bits + " /Columns " + columns + " >> /Length " +
           IntText(static_cast<long long>(png.dataBytes)) + " >>\nstream\n";
}

bool JobPdfWriter::Next(std::string& out) {
    if (done_)
        return false;
    const std::size_t base = base_ = out.size();
    // Runs once before each return of true. Object needs written_ to stand still while a piece is
    // built, and a throw leaves it unchanged.
    const auto count = [&] { written_ += out.size() - base; };
    if (!started_) {
        started_ = true;
        // The second line's bytes above 0x7F mark the file as binary.
        out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        const std::size_t pages = std::max<std::size_t>(pictures_.size(), 1);
        Object(out);
        out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        Object(out);
        out += "<< /Type /Pages /Count " + IntText(static_cast<long long>(pages)) + " /Kids [";
        for (std::size_t p = 0; p < pages; ++p)
            out += " " + Ref(PageObject(p));
        out += " ] >>\nendobj\n";
        count();
        return true;
    }
    // The page tree lists object 3 even without pictures. Once it is written offsets_ holds three
    // entries, so the next call goes on to the table.
    if (pictures_.empty() && offsets_.size() == kObjectsBeforePages) {
        Object(out);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " +
               Number(kEmptyWidthMm * kPointsPerMm) + " " + Number(kEmptyHeightMm * kPointsPerMm) +
               " ] >>\nendobj\n";
        count();
        return true;
    }
    if (page_ < pictures_.size()) {
        // An open file means that this page's objects are out and its data is under way.
        if (!file_) {
            StartPage(out);
            count();
            return true;
        }
        if (chunk_ < chunks_.size()) {
            const Chunk& chunk = chunks_[chunk_];
            // A chunk of 150000 bytes goes out as 65536, 65536 and 18928. An empty chunk appends
            // nothing and still returns true, so a caller must go by the result and not by growth.
            const std::size_t take = std::min<std::size_t>(chunk.length - chunkDone_, kPieceBytes);
            const std::size_t at = out.size();
            out.resize(at + take);
            if (std::fseek(file_.get(), chunk.offset + static_cast<long>(chunkDone_), SEEK_SET) !=
                    0 ||
                std::fread(out.data() + at, 1, take, file_.get()) != take) {
                // Drops the partly read piece, leaving the caller's string as it was before the
                // call.
                out.resize(base);
                Unreadable(pictures_[page_], Message("png-ends-early"));
            }
            chunkDone_ += static_cast<std::uint32_t>(take);
            if (chunkDone_ == chunk.length) {
                ++chunk_;
                chunkDone_ = 0;
            }
            count();
            return true;
        }
        // The stream's length does not count this first newline. Closing the file makes the next
        // call start another page or, after the last one, write the table.
        out += "\nendstream\nendobj\n";
        file_.reset();
        ++page_;
        count();
        return true;
    }
    // The cross-reference table: twenty bytes an object.
    const std::uint64_t table = written_ + (out.size() - base);
    // One more than the objects written, as entry 0 heads the list of free ones.
    out += "xref\n0 " + IntText(static_cast<long long>(offsets_.size() + 1)) +
           "\n0000000000 65535 f \n";
    // Object 1 follows 15 bytes of header, so its entry starts with 0000000015. Readers find
    // entries by position, so their width must not vary.
    for (const std::uint64_t offset : offsets_)
        out += PadDecimal(static_cast<long long>(offset), 10) + " 00000 n \n";
    out += "trailer\n<< /Size " + IntText(static_cast<long long>(offsets_.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + IntText(static_cast<long long>(table)) + "\n%%EOF\n";
    count();
    done_ = true;
    return true;
}

std::string JobPdf(const std::vector<std::string>& pictures, double dotsPerMm) {
    JobPdfWriter writer(pictures, dotsPerMm);
    std::string pdf;
    // The string keeps growing across calls; base_ is what keeps the recorded offsets right.
    while (writer.Next(pdf)) {
    }
    return pdf;
}

}  // namespace quern
