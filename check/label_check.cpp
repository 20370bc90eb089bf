/*
 * Checks a drawn label for what would make it print or scan wrong. CheckLabel builds a Checker,
 * whose Run takes the objects in order and stops at the first finding for each, so an object has
 * at most one. Symbols that pass the check digit, edge, covering and quiet zone tests are read
 * back: DotsOf packs their dots from the canvas, PictureFrom turns these into grey levels for the
 * decoder, and Matches compares the text read with the data sent. Findings and the two symbol
 * counts gather in the Checker's result, which Run moves out.
 */
#include "check/label_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "check/symbol_reading.h"
#include "fields/check_digit.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "platform/message.h"

namespace quern {

namespace {

using param::AllDigits;

// A symbology without a row counts as linear, so DotsOf takes just a band of it.
bool IsLinear(Symbology s) {
    const SymbologyRow* row = RowOf(s);
    return row == nullptr || row->linear;
}

Message Noun(const DrawnObject& o) {
    switch (o.drawnClass) {
        case DrawnClass::kSymbol:
            return Message("check-noun-symbol");
        case DrawnClass::kText:
            return Message("check-noun-text");
        case DrawnClass::kGraphic:
            return Message("check-noun-graphic");
        case DrawnClass::kLine:
            return Message(o.kind == "box" ? MessageId("check-noun-box")
                                           : MessageId("check-noun-line"));
        case DrawnClass::kArea:
            return Message("check-noun-area");
    }
    // Reached when drawnClass holds none of the values listed above.
    return Message("check-noun-object");
}

LabelFinding FindingOf(const DrawnObject& o, const char* code, const Message& message) {
    return {code, o.kind, message.Text(), o.box, o.offset};
}

// ---- the value ---------------------------------------------------------------------------

std::optional<LabelFinding> WrongCheckDigit(const DrawnObject& o) {
    const std::string& d = o.data;
    if (!AllDigits(d))
        return std::nullopt;
    std::string want;
    // The lengths pick out data that already carries its check digit: 13 digits for EAN-13, 8 for
    // EAN-8 and for UPC-E with a leading 0. Shorter data, such as 12 digits for EAN-13, has no
    // digit to compare and gives no finding.
    if (o.symbology == Symbology::kEan13 && d.size() == 13) {
        want = AppendCheckDigit(1, d.substr(0, 12));
    } else if (o.symbology == Symbology::kEan8 && d.size() == 8) {
        want = AppendCheckDigit(3, d.substr(0, 7));
    } else if (o.symbology == Symbology::kUpcE && d.size() == 8 && d[0] == '0') {
        want = "0" + AppendCheckDigit(4, d.substr(1, 6));
    } else {
        return std::nullopt;
    }
    // For EAN-13 data 1234567890123 the first 12 digits call for 8, so want is 1234567890128 and
    // the finding names 3 as the digit sent and 8 as the one wanted.
    if (want == d)
        return std::nullopt;
    return FindingOf(o, finding::kCheckDigit,
                     Message("check-check-digit", {{"digit", d.substr(d.size() - 1)},
                                                   {"data", d},
                                                   {"want", want.substr(want.size() - 1)}}));
}

// ---- reading the symbol back -------------------------------------------------------------

// The symbol as the decoder is to see it: its size (width, rows, the white margin around) as
// three numbers, then its dots from the canvas, upright, a bit a dot as the canvas stores them
// (1 paper), rows of (width + 7) / 8 bytes. That is all the picture is made of (PictureFrom),
// so it stands for the picture in the decoder's cache.
std::string DotsOf(const PreviewCanvas& canvas, const DrawnObject& o) {
    const auto [w, h] = UprightSize(o);
    // A linear symbol reads along any row: a band from its middle is enough.
    const std::int64_t rows = IsLinear(o.symbology) ? std::min<std::int64_t>(h, 24) : h;
    // Centres the band: a linear symbol 100 dots high gives 24 rows from row 38 on. For other
    // symbols rows equals h and top is 0.
    const std::int64_t top = (h - rows) / 2;
    // Ten modules of white on each side, but at least 20 dots: 30 for a module of 3 dots, 20 for a
    // module of 1.
    const std::int64_t margin = std::max<std::int64_t>(10 * o.moduleDots, 20);
    const auto stride = static_cast<std::size_t>((w + 7) / 8);
    constexpr std::size_t kHead = 3 * sizeof(std::int64_t);
    // Starting from 0xFF makes everything paper. Dots off the canvas and the unused bits at a
    // row's end are never written as ink, so equal symbols give equal strings, as the cache needs.
    std::string dots(kHead + stride * static_cast<std::size_t>(rows), '\xFF');
    const std::int64_t head[3] = {w, rows, margin};
    // PictureFrom reads these three numbers back in the same order and size; change both together.
    std::memcpy(dots.data(), head, kHead);
    auto* bits = reinterpret_cast<std::uint8_t*>(dots.data() + kHead);
    const auto ink = [&](std::uint8_t* out, std::int64_t u) {
        // The highest bit is the leftmost dot: u = 10 clears bit 0x20 of byte 1.
        out[u >> 3] = static_cast<std::uint8_t>(out[u >> 3] & ~(0x80 >> (u & 7)));
    };
    // The canvas dot of the symbol's upright dot (u, v) is base + u * du + v * dv (what
    // Placement::ToCanvas makes of a single dot), read straight from the canvas's rows.
    const Placement at = PlacementOf(o);
    struct Step {
        std::int64_t bx, by, ux, uy, vx, vy;
    };
    // The far edges are exclusive, hence the - 1 in the turned cases. In direction 1 with the
    // placement at (100, 200), upright dot (5, 2) is canvas dot (102, 194): u runs up the canvas
    // and v to the right.
    const Step step = at.direction == 1   ? Step{at.x, at.y - 1, 0, -1, 1, 0}
                      : at.direction == 2 ? Step{at.x - 1, at.y - 1, -1, 0, 0, -1}
                      : at.direction == 3 ? Step{at.x - 1, at.y, 0, 1, -1, 0}
                                          : Step{at.x, at.y, 1, 0, 0, 1};
    const MonoBitmap& picture = canvas.Ink();
    const std::int64_t width = canvas.Width(), height = canvas.Height();
    for (std::int64_t v = 0; v < rows; ++v) {
        std::uint8_t* out = bits + static_cast<std::size_t>(v) * stride;
        if (at.direction == 0) {
            // Upright: the row is part of a canvas row, copied eight dots at a time.
            const std::int64_t y = at.y + top + v;
            // A row above or below the canvas stays paper.
            if (y < 0 || y >= height)
                continue;
            const std::uint8_t* row = picture.Row(static_cast<int>(y));
            // Limits u to dots on the canvas: with a canvas of 800, x at 750 and w of 95, u stops
            // at 50; with x at -5 it starts at 5.
            const std::int64_t u1 = std::clamp<std::int64_t>(width - at.x, 0, w);
            for (std::int64_t u = std::clamp<std::int64_t>(-at.x, 0, w); u < u1;) {
                const std::int64_t x = at.x + u;
                // A whole byte can be taken when u starts an output byte and eight dots remain
                // before u1. That also keeps the second source byte below inside the canvas row.
                if ((u & 7) == 0 && u + 8 <= u1) {
                    const int shift = static_cast<int>(x & 7);
                    // With x & 7 equal to 3, the output takes the low five bits of one byte and
                    // the top three of the next; the cast drops what is shifted out. At shift 0
                    // the next byte is not touched, as it may lie past the row's end.
                    out[u >> 3] = static_cast<std::uint8_t>(
                        shift == 0 ? row[x >> 3]
                                   : row[x >> 3] << shift | row[(x >> 3) + 1] >> (8 - shift));
                    u += 8;
                    continue;
                }
                // Single dots: those before the first byte boundary when the symbol starts left of
                // the canvas, and the last few short of a full byte.
                if (((row[x >> 3] >> (7 - (x & 7))) & 1) == 0)
                    ink(out, u);
                ++u;
            }
            continue;
        }
        // A turned symbol's row crosses canvas rows or runs backwards, so it is walked dot by dot,
        // each tested against the canvas bounds before its byte is read.
        std::int64_t x = step.bx + (top + v) * step.vx, y = step.by + (top + v) * step.vy;
        for (std::int64_t u = 0; u < w; ++u, x += step.ux, y += step.uy) {
            if (x >= 0 && y >= 0 && x < width && y < height &&
                ((picture.Row(static_cast<int>(y))[x >> 3] >> (7 - (x & 7))) & 1) == 0)
                ink(out, u);
        }
    }
    return dots;
}

// Eight stored dots (1 paper) as grey levels.
constexpr auto kGreys = [] {
    std::array<std::array<std::uint8_t, 8>, 256> greys{};
    for (int byte = 0; byte < 256; ++byte) {
        // Index 0 is the leftmost dot, bit 7: byte 0x7F gives one grey of 0, then seven of 255.
        for (int b = 0; b < 8; ++b)
            greys[static_cast<std::size_t>(byte)][static_cast<std::size_t>(b)] =
                ((byte >> (7 - b)) & 1) != 0 ? 255 : 0;
    }
    return greys;
}();

// The grey picture DotsOf stands for: 0 ink and 255 paper, the margin white.
GreyPicture PictureFrom(std::string_view dots) {
    std::int64_t head[3];
    // Copied out rather than read in place, since the string's bytes need not be aligned for
    // 64-bit numbers.
    std::memcpy(head, dots.data(), sizeof head);
    const auto [w, rows, margin] = head;
    const auto stride = static_cast<std::size_t>((w + 7) / 8);
    const auto* bits = reinterpret_cast<const std::uint8_t*>(dots.data() + sizeof head);
    GreyPicture picture;
    // A symbol 95 dots wide with a margin of 30 makes a picture 155 wide.
    picture.width = static_cast<int>(w + 2 * margin);
    picture.height = static_cast<int>(rows + 2 * margin);
    picture.grey.assign(static_cast<std::size_t>(picture.width) * picture.height, 255);
    for (std::int64_t v = 0; v < rows; ++v) {
        const std::uint8_t* in = bits + static_cast<std::size_t>(v) * stride;
        std::uint8_t* out = &picture.At(margin, v + margin);
        for (std::size_t k = 0; k < stride; ++k) {
            // Eight paper dots are already white from the assign above.
            if (in[k] == 0xFF)
                continue;
            const std::int64_t u = static_cast<std::int64_t>(k) * 8;
            // The last byte of a row may hold fewer than eight dots of the symbol: at w = 95 it
            // starts at u = 88 and 7 are copied.
            std::memcpy(out + u, kGreys[in[k]].data(),
                        static_cast<std::size_t>(std::min<std::int64_t>(8, w - u)));
        }
    }
    return picture;
}

// Whether what the decoder read is the data the command sent, as the symbology carries it
// (check digits the symbol adds are not in the command's data).
bool Matches(const DrawnObject& o, std::string read) {
    std::string want = o.encoded;
    auto strip = [](std::string& s, std::string_view chars) {
        s.erase(std::remove_if(s.begin(), s.end(),
                               [&](char c) { return chars.find(c) != std::string_view::npos; }),
                s.end());
    };
    switch (o.symbology) {
        case Symbology::kCode39:
            // The start and stop asterisks may be part of the encoded text, and are dropped one at
            // each end before comparing.
            if (!want.empty() && want.front() == '*')
                want.erase(0, 1);
            if (!want.empty() && want.back() == '*')
                want.pop_back();
            return read == want;
        case Symbology::kCode128:
            // A leading FNC1 marks GS1 data; the decoder reports it apart from the data.
            if (o.gs1 && !want.empty() && want.front() == '\x1D')
                want.erase(0, 1);
            return read == want;
        case Symbology::kEan13:
        case Symbology::kEan8:
            // Compared as a prefix, so a check digit the command left out does not count as a
            // difference: 123456789012 matches a read of 1234567890128.
            return read.substr(0, want.size()) == want && read.size() >= want.size();
        case Symbology::kUpcE:
            // Six digits lack the leading 0 of the number system: 123456 is compared as 0123456,
            // and a check digit after it is let pass.
            if (want.size() == 6)
                want = "0" + want;
            return read.substr(0, want.size()) == want && read.size() >= want.size();
        case Symbology::kInterleaved2Of5:
            // The symbology carries digits in pairs, so an odd count gets a leading 0: 12345 is
            // expected back as 012345.
            if (want.size() % 2 != 0)
                want = "0" + want;
            return read == want;
        case Symbology::kDataBar: {
            // Sixteen characters starting with 01 are the application identifier and a 14-digit
            // number; the identifier is not part of the comparison.
            if (read.size() == 16 && read.substr(0, 2) == "01")
                read.erase(0, 2);
            strip(want, "()[]");
            // Short data is filled with zeros on the left, 12345 becoming 0000000012345. The
            // comparison stops at 13 digits, which leaves out the check digit.
            if (want.size() < 13)
                want.insert(0, 13 - want.size(), '0');
            return read.substr(0, 13) == want.substr(0, 13);
        }
        case Symbology::kDataBarExpanded:
            // Brackets and separators are taken from both sides, so (10)ABC equals 10ABC.
            strip(want, "()[]\x1D");
            strip(read, "()[]\x1D");
            return read == want;
        default:
            return read == want;
    }
}

// A finding when the symbol does not read back as its data.
std::optional<LabelFinding> ReadBackFinding(const PreviewCanvas& canvas, const DrawnObject& o,
                                            ZXing::BarcodeFormat format, DecodeCache* decoded) {
    const std::string dots = DotsOf(canvas, o);
    // The cache gets the dots as the key and a callable for the picture; without a cache the
    // picture is built and read at once.
    const std::optional<std::string> read =
        decoded != nullptr ? decoded->Read(dots, format, [&] { return PictureFrom(dots); })
                           : ReadSymbol(PictureFrom(dots), format);
    if (!read)
        return FindingOf(o, finding::kDecode, Message("check-no-decode"));
    if (Matches(o, *read))
        return std::nullopt;
    return FindingOf(o, finding::kDecode,
                     Message("check-decodes-other", {{"read", param::Readable(*read, 60)},
                                                     {"data", param::Readable(o.encoded, 60)}}));
}

// ---- the label ---------------------------------------------------------------------------

// Checks the objects in their order on the label's picture: the value first, then the
// label's edges, then a symbol's surroundings and how it reads back.
class Checker {
  public:
    // A printWidth of 0 or less stands for the full canvas width, and a larger one than the canvas
    // is cut to it: 900 on a canvas of 800 becomes 800. HasInk relies on this to stay inside the
    // rows. The canvas and the objects are not copied and must outlive the Checker.
    Checker(const PreviewCanvas& canvas, int labelLeft, std::span<const DrawnObject> objects,
            int printWidth, DecodeCache* decoded)
        : canvas_(canvas),
          decoded_(decoded),
          labelLeft_(labelLeft),
          printWidth_(printWidth > 0 ? std::min(printWidth, canvas.Width()) : canvas.Width()),
          objects_(objects) {}

    LabelCheck Run() {
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const DrawnObject& o = objects_[i];
            // An object with an empty box has nothing on the picture to test; Covered passes over
            // it too.
            if (o.box.Empty())
                continue;
            // A value that prints wrong is the cause of whatever else the symbol shows.
            if (o.drawnClass == DrawnClass::kSymbol && Found(WrongCheckDigit(o)))
                continue;
            // A symbol that is cut off gets the edge finding alone and is not read back.
            if (Edge(o))
                continue;
            if (o.drawnClass == DrawnClass::kSymbol)
                Symbol(i);
        }
        // The result is moved out, so a Checker serves for one Run.
        return std::move(result_);
    }

  private:
    void Add(const DrawnObject& o, const char* code, const Message& message) {
        result_.findings.push_back(FindingOf(o, code, message));
    }
    // Adds the finding when there is one.
    bool Found(std::optional<LabelFinding> f) {
        if (!f)
            return false;
        result_.findings.push_back(std::move(*f));
        return true;
    }

    // True when the object reaches past the label or the printer's print width.
    bool Edge(const DrawnObject& o) {
        // past is the number of dots beyond the side; 0 or less means the object keeps within it.
        // As x1 and y1 are exclusive, a box with x1 of 800 just fits a width of 800, and 805 is 5
        // dots past.
        struct Side {
            std::int64_t past;
            MessageId edge;
        };
        const Side sides[] = {
            {labelLeft_ - o.box.x0, "check-edge-left"},
            {o.box.x1 - printWidth_, printWidth_ < canvas_.Width()
                                         ? MessageId("check-edge-print-width")
                                         : MessageId("check-edge-right")},
            {-o.box.y0, "check-edge-top"},
            {o.box.y1 - canvas_.Height(), "check-edge-bottom"},
        };
        std::string where;
        for (const Side& s : sides) {
            if (s.past <= 0)
                continue;
            // An object past several sides still makes one finding, with the sides joined in its
            // text.
            if (!where.empty())
                where += Message("check-edge-and").Text();
            where += Message(s.past == 1 ? MessageId("check-past-one") : MessageId("check-past"),
                             {{"dots", static_cast<long long>(s.past)}, {"edge", Message(s.edge)}})
                         .Text();
        }
        if (where.empty())
            return false;
        Add(o, finding::kEdge, Message("check-edge", {{"object", Noun(o)}, {"where", where}}));
        return true;
    }

    void Symbol(std::size_t index) {
        const DrawnObject& o = objects_[index];
        // A symbol that could not be drawn has no picture worth testing, so its problem is
        // reported under the decode code.
        if (!o.problem.empty()) {
            Add(o, finding::kDecode, Message("check-cannot-draw", {{"problem", o.problem}}));
            return;
        }
        // Covered comes first: ink over the symbol is reported before ink beside it, and either
        // one ends the checks without a read.
        if (Covered(index) || QuietZone(o))
            return;
        const auto format = DecoderFormatOf(o.symbology);
        if (!format) {
            ++result_.symbolsNotChecked;
            return;
        }
        // Counts attempts, including reads that fail. Symbols stopped by an earlier finding are in
        // neither count.
        ++result_.symbolsDecoded;
        Found(ReadBackFinding(canvas_, o, *format, decoded_));
    }

    // Another object's ink over the symbol.
    bool Covered(std::size_t index) {
        const DrawnObject& o = objects_[index];
        // Objects before and after this one are both tested; the order decides whether the message
        // says under or over.
        for (std::size_t k = 0; k < objects_.size(); ++k) {
            const DrawnObject& other = objects_[k];
            if (k == index || other.box.Empty())
                continue;
            // The other object's ink rectangles are tested rather than its box, which may take in
            // blank area.
            for (const DotRect& r : InkRects(other)) {
                if (Intersects(r, o.box)) {
                    Add(o, finding::kQuietZone,
                        Message(k < index ? MessageId("check-covered-under")
                                          : MessageId("check-covered-over"),
                                {{"kind", other.kind}}));
                    return true;
                }
            }
        }
        return false;
    }

    // Other ink in the symbol's quiet zone.
    bool QuietZone(const DrawnObject& o) {
        const Placement at = PlacementOf(o);
        const auto [w, h] = UprightSize(o);
        // Quiet zones are given in modules: 10 modules of 3 dots make 30 dots. Widening before the
        // product keeps it from overflowing an int.
        const std::int64_t before = std::int64_t{o.quietBefore} * o.moduleDots,
                           after = std::int64_t{o.quietAfter} * o.moduleDots,
                           across = std::int64_t{o.quietAcross} * o.moduleDots;
        // Laid out for the upright symbol, then turned with it by ToCanvas. The strips above and
        // below also take in the corners.
        const DotRect strips[] = {
            {-before, 0, 0, h},
            {w, 0, w + after, h},
            {-before, -across, w + after, 0},
            {-before, h, w + after, h + across},
        };
        // Runs parallel to strips: the same index gives the width the message states.
        const std::int64_t need[] = {before, after, across, across};
        for (std::size_t s = 0; s < std::size(strips); ++s) {
            const DotRect zone = at.ToCanvas(strips[s]);
            // A symbology that needs no quiet zone on a side gives an empty strip there.
            if (zone.Empty() || !HasInk(zone))
                continue;
            // The side is named from where the zone lies on the canvas, not from its index: in
            // direction 1 the strip before the symbol is below it.
            const MessageId side = zone.x1 <= o.box.x0   ? MessageId("check-side-left")
                                   : zone.x0 >= o.box.x1 ? MessageId("check-side-right")
                                   : zone.y1 <= o.box.y0 ? MessageId("check-side-above")
                                                         : MessageId("check-side-below");
            Add(o, finding::kQuietZone,
                Message("check-quiet-zone",
                        {{"side", Message(side)}, {"dots", static_cast<long long>(need[s])}}));
            return true;
        }
        return false;
    }

    // The area is first cut to the label and print width, so what lies outside them does not count
    // as ink.
    bool HasInk(const DotRect& r) const {
        const int x0 = static_cast<int>(std::max<std::int64_t>(r.x0, labelLeft_));
        const int x1 = static_cast<int>(std::min<std::int64_t>(r.x1, printWidth_));
        const int y0 = static_cast<int>(std::max<std::int64_t>(r.y0, 0));
        const int y1 = static_cast<int>(std::min<std::int64_t>(r.y1, canvas_.Height()));
        // Must come before the byte arithmetic, which takes x1 - 1 as a dot of the area. An empty
        // range of rows needs no test, as the loops then do not run.
        if (x0 >= x1)
            return false;
        // A stored 0 is ink: a byte a time, its dots outside the area masked off.
        const int first = x0 >> 3, last = (x1 - 1) >> 3;
        // Keeps the dots from x0 on: x0 = 10 gives 0x3F. The tail keeps those before x1: x1 = 21
        // gives 0xF8.
        const auto head = static_cast<std::uint8_t>(0xFF >> (x0 & 7));
        const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
        // When the area lies within one byte both masks apply to it: dots 10 to 13 give 0x3F &
        // 0xFC = 0x3C.
        if (first == last) {
            const auto mask = static_cast<std::uint8_t>(head & tail);
            for (int y = y0; y < y1; ++y) {
                if ((~canvas_.Ink().Row(y)[first] & mask) != 0)
                    return true;
            }
            return false;
        }
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = canvas_.Ink().Row(y);
            std::uint8_t ink = static_cast<std::uint8_t>(~row[first] & head) |
                               static_cast<std::uint8_t>(~row[last] & tail);
            // Bytes between the two ends lie wholly inside the area and need no mask; the row is
            // tested once, after they are gathered.
            for (int b = first + 1; b < last; ++b)
                ink |= static_cast<std::uint8_t>(~row[b]);
            if (ink != 0)
                return true;
        }
        return false;
    }

    const PreviewCanvas& canvas_;
    // May be null: symbols are then read without a cache.
    DecodeCache* decoded_;
    int labelLeft_;
    int printWidth_;
    std::span<const DrawnObject> objects_;
    LabelCheck result_;
};

}  // namespace

bool Decodable(Symbology symbology) {
    // The same lookup as in Checker::Symbol, so a symbology that is false here is one counted in
    // symbolsNotChecked there.
    return DecoderFormatOf(symbology).has_value();
}

LabelCheck CheckLabel(const PreviewCanvas& canvas, int labelLeft,
                      std::span<const DrawnObject> objects, int printWidth, DecodeCache* decoded) {
    return Checker(canvas, labelLeft, objects, printWidth, decoded).Run();
}

}  // namespace quern
