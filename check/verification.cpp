/*
 * Measures drawn symbols dot by dot on the label's picture, compares them with their nominal
 * geometry and the application's figures, and simulates print faults to see whether they still
 * read. Each symbol gets a verifier of its own, which works in upright coordinates, takes the
 * linear or the two-dimensional path and gathers rows of figures; the worst letter among them
 * counts for the symbol's grade. Linear trials start from the canvas's dots, two-dimensional ones
 * from a picture built of the module grid. For a whole label, a cache can supply the result of a
 * symbol whose key was met before.
 */
#include "check/verification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "check/symbol_reading.h"
#include "check/symbology_rules.h"
#include "fields/numtext.h"
#include "platform/content_hash.h"
#include "platform/message.h"

namespace quern {

namespace {

// ---- where the symbol lies -------------------------------------------------------------

// The head's dot row runs along the label's width and the paper feeds along its height: an
// upright symbol's bars run along the feed (picket fence), a turned one's across it (ladder).
bool PicketFence(const DrawnObject& o) {
    // Directions 0 and 2 leave the bars running along the canvas's height; 1 and 3 lay them across
    // it.
    return o.direction % 2 == 0;
}

// The canvas column of the symbol's upright column u (picket fence) or row v (ladder).
std::int64_t HeadColumnOf(const DrawnObject& o, std::int64_t along) {
    // Directions 2 and 3 count back from the box's far side, whose x1 lies one past the last dot:
    // in a box from 100 to 300, position 0 is column 299.
    return o.direction == 0 || o.direction == 1 ? o.box.x0 + along : o.box.x1 - 1 - along;
}

// Looks at the canvas through the symbol's own frame, so that the measuring code need not know the
// direction. It holds a reference to the canvas, which must outlive it.
class Upright {
  public:
    Upright(const PreviewCanvas& canvas, const DrawnObject& o)
        : canvas_(canvas), at_(PlacementOf(o)) {}
    // Ink at (u, v) of the symbol's upright coordinates; none off the picture.
    bool Ink(std::int64_t u, std::int64_t v) const {
        // A whole one-dot square is turned rather than a point. Extents are half open, so a bare
        // point counted from the far side of a turned box would land one dot off, while the
        // square's low corner is the dot meant.
        const DotRect d = at_.ToCanvas({u, v, u + 1, v + 1});
        // The bounds are tested first, because positions in a quiet zone may be negative or past
        // the picture and the canvas is asked only for dots it has.
        return d.x0 >= 0 && d.y0 >= 0 && d.x0 < canvas_.Width() && d.y0 < canvas_.Height() &&
               canvas_.IsInk(static_cast<int>(d.x0), static_cast<int>(d.y0));
    }
    // Whether (u, v) is on the picture at all.
    bool On(std::int64_t u, std::int64_t v) const {
        const DotRect d = at_.ToCanvas({u, v, u + 1, v + 1});
        return d.x0 >= 0 && d.y0 >= 0 && d.x0 < canvas_.Width() && d.y0 < canvas_.Height();
    }

  private:
    const PreviewCanvas& canvas_;
    Placement at_;
};

// ---- figures ---------------------------------------------------------------------------

std::string Fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// ISO/IEC 15416 and 15415 grade a figure between 0 and 1 (decodability, unused error
// correction) at the same steps.
char GradeOfMargin(double v) {
    // Higher is better here, unlike on the two scales below, and a bound belongs to the better
    // grade: exactly 0.50 is a B.
    return v >= 0.62 ? 'A' : v >= 0.50 ? 'B' : v >= 0.37 ? 'C' : v >= 0.25 ? 'D' : 'F';
}

// ISO/IEC 15415: axial non-uniformity.
char GradeOfAxialNonUniformity(double v) {
    return v <= 0.06 ? 'A' : v <= 0.08 ? 'B' : v <= 0.10 ? 'C' : v <= 0.12 ? 'D' : 'F';
}

// ISO/IEC 15415: grid non-uniformity, in modules.
char GradeOfGridNonUniformity(double v) {
    return v <= 0.38 ? 'A' : v <= 0.50 ? 'B' : v <= 0.63 ? 'C' : v <= 0.75 ? 'D' : 'F';
}

// Makes a row with a measured number. Grade 0 means ungraded: Run passes over such a row when it
// forms the symbol's grade. Failing is marked apart, through Fail, so a row can fail without
// having a letter.
VerifiedParameter Number(const char* name, double value, const char* unit, std::string limit = {},
                         char grade = 0) {
    VerifiedParameter p;
    p.name = name;
    p.value = value;
    p.unit = unit;
    p.limit = std::move(limit);
    p.grade = grade;
    return p;
}

// A text of the table of messages in the process's language. The values in words of the
// report ("not measured", "reads", "ladder") are rows that read the same in every language.
std::string Said(MessageId id, std::initializer_list<MessagePart> parts = {}) {
    return Message(id, parts).Text();
}

VerifiedParameter Words(const char* name, std::string text, std::string limit = {},
                        char grade = 0) {
    VerifiedParameter p;
    p.name = name;
    p.text = std::move(text);
    p.limit = std::move(limit);
    p.grade = grade;
    return p;
}

// ---- reading back ----------------------------------------------------------------------

// The symbol's rows from `top` (`rows` of them), upright, with a white margin before and
// after (the quiet zones, which are measured apart) and kBandMargin rows above and below.
constexpr std::int64_t kBandMargin = 4;
GreyPicture PictureOf(const Upright& dots, std::int64_t width, std::int64_t top, std::int64_t rows,
                      std::int64_t margin) {
    GreyPicture p;
    p.width = static_cast<int>(width + 2 * margin);
    p.height = static_cast<int>(rows + 2 * kBandMargin);
    // The picture starts as all paper and only the symbol's own extent is copied. Ink of a
    // neighbour in the real quiet zone therefore does not disturb the reading, while ink within
    // the extent does, whichever object drew it.
    p.grey.assign(static_cast<std::size_t>(p.width) * p.height, 255);
    for (std::int64_t v = 0; v < rows; ++v) {
        for (std::int64_t u = 0; u < width; ++u) {
            if (dots.Ink(u, top + v))
                p.At(u + margin, v + kBandMargin) = 0;
        }
    }
    return p;
}

// Every bar of the picture one dot wider (into the space after it) or narrower.
GreyPicture Grown(const GreyPicture& from, int by) {
    // Edges are looked for in `from` and changed in the copy; done in place, a widened bar would
    // be met again at the next dot and run on to the row's end. A bar on dots 3 to 5 becomes 3 to
    // 6, or 3 to 4 when shrunk. A one-dot space closes and a one-dot bar disappears.
    GreyPicture p = from;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x + 1 < p.width; ++x) {
            const bool barEnds = from.grey[static_cast<std::size_t>(y) * p.width + x] == 0 &&
                                 from.grey[static_cast<std::size_t>(y) * p.width + x + 1] != 0;
            if (!barEnds)
                continue;
            if (by > 0) {
                p.At(x + 1, y) = 0;
            } else {
                p.At(x, y) = 255;
            }
        }
    }
    return p;
}

// The picture as a verifier's aperture sees it along the scan: each dot the mean of the `a`
// dots about it (a odd), taken back to ink or paper at half way. Lines narrower than half the
// aperture close; wider ones keep their widths.
GreyPicture ThroughAperture(const GreyPicture& from, int a) {
    if (a <= 1)
        return from;
    GreyPicture p = from;
    const int k = a / 2;
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = &from.grey[static_cast<std::size_t>(y) * p.width];
        auto at = [&](int x) { return x >= 0 && x < p.width ? int{row[x]} : 255; };
        int sum = 0;
        for (int i = -k; i <= k; ++i)
            sum += at(i);
        for (int x = 0; x < p.width; ++x) {
            // With dots of 0 or 255 the limit comes down to a majority: for an aperture of 3, one
            // dot of paper sums to 255, under 381, and gives ink, while two sum to 510 and give
            // paper. The sum then slides on by one dot, so the work does not grow with the
            // aperture.
            p.At(x, y) = sum <= 127 * a ? 0 : 255;
            sum += at(x + k + 1) - at(x - k);
        }
    }
    return p;
}

// ---- the verification of one symbol ----------------------------------------------------

class SymbolVerifier {
  public:
    // Members are set up in the order of their declaration at the end of the class: `o_` has to be
    // bound before the extent, the decoder's format and the figures, which read it. The objects,
    // the options and the canvas are not copied and must outlive the verifier.
    SymbolVerifier(const PreviewCanvas& canvas, std::span<const DrawnObject> objects,
                   std::size_t index, const VerifyOptions& options)
        : objects_(objects),
          o_(objects[index]),
          index_(index),
          options_(options),
          dots_(canvas, o_),
          width_(UprightSize(o_).first),
          height_(UprightSize(o_).second),
          format_(DecoderFormatOf(o_.symbology)),
          figures_(Gs1FiguresFor(options.application, o_.symbology, o_.gs1)) {}

    // Meant to run once: the rows gather in `result_`, which is moved out at the end and leaves
    // nothing sound for a second call.
    SymbolVerification Run() {
        result_.kind = o_.kind;
        result_.symbology = o_.symbology;
        result_.box = o_.box;
        result_.offset = o_.offset;
        const SymbologyRow* row = RowOf(o_.symbology);
        // A symbology without a table row is taken as two-dimensional, so the linear code may use
        // its row without a null test.
        if (row != nullptr && row->linear) {
            Linear();
        } else {
            TwoDimensional();
        }
        // Only a scan of the printed symbol can tell them.
        for (const char* optical : {"reflectance", "symbol-contrast", "modulation", "defects"})
            Add(Words(optical, Said("verify-not-measured")));
        // Grades are letters and a later letter is worse, so the greatest one is the worst: A, C
        // and B give C.
        for (const VerifiedParameter& p : result_.parameters) {
            if (p.grade != 0)
                result_.grade = std::max(result_.grade, p.grade);
        }
        return std::move(result_);
    }

  private:
    double Mm(double dots) const { return dots / options_.dotsPerMm; }
    void Add(VerifiedParameter p) { result_.parameters.push_back(std::move(p)); }
    void Fail(VerifiedParameter& p, std::string message) {
        p.fails = true;
        p.message = std::move(message);
    }

    // X against the application's figures.
    void XDimension(int xDots) {
        const double mm = Mm(xDots);
        VerifiedParameter p = Number(verify::kXDimension, mm, "mm");
        // The dot count stays as the note of a row that passes. When the row fails, the count is
        // first worked into the failure text, which then takes its place.
        p.message = Said(xDots == 1 ? MessageId("verify-dots-one") : MessageId("verify-dots"),
                         {{"dots", xDots}});
        if (figures_ == nullptr) {
            Add(std::move(p));
            return;
        }
        // The comparisons below allow half of the last printed decimal on either side, so that
        // rounding alone does not fail a row: 0.2497 mm passes against a least of 0.250.
        p.limit = Fixed(figures_->xMinMm, 3) + "-" + Fixed(figures_->xMaxMm, 3);
        const std::string app(NameOf(options_.application));
        // A dot's rounding: half a thousandth of a millimetre is not below the figure.
        if (mm + 0.0005 < figures_->xMinMm) {
            Fail(p, Said("verify-x-below", {{"mm", Fixed(mm, 3)},
                                            {"dots", p.message},
                                            {"application", app},
                                            {"limit", Fixed(figures_->xMinMm, 3)}}));
        } else if (mm - 0.0005 > figures_->xMaxMm) {
            Fail(p, Said("verify-x-above", {{"mm", Fixed(mm, 3)},
                                            {"dots", p.message},
                                            {"application", app},
                                            {"limit", Fixed(figures_->xMaxMm, 3)}}));
        }
        Add(std::move(p));
    }

    // ---- linear symbols ----

    void Linear() {
        // The narrow bar where one is given, else the module; at least 1, since the figures in X
        // are divided by it.
        const int x = std::max(o_.narrowBarDots > 0 ? o_.narrowBarDots : o_.moduleDots, 1);
        XDimension(x);
        // One scan line across the middle of the bars.
        const std::int64_t v = height_ / 2;
        // Run lengths from the first bar on, bars at even places and spaces at odd ones; the
        // comparison with the nominal elements and the sums for bars and spaces rest on that
        // order. Ink on dots 2 to 4 and on 7, in an extent of 9 dots, gives 3, 2, 1 once the
        // trailing space is dropped.
        std::vector<int> measured;
        std::int64_t firstBar = -1;
        bool dark = false;
        for (std::int64_t u = 0; u < width_; ++u) {
            const bool ink = dots_.Ink(u, v);
            if (ink && firstBar < 0)
                firstBar = u;
            if (firstBar < 0)
                continue;
            if (measured.empty() || ink != dark) {
                measured.push_back(0);
                dark = ink;
            }
            ++measured.back();
        }
        if (!measured.empty() && measured.size() % 2 == 0)
            measured.pop_back();  // the space after the last bar
        Elements(measured, x);
        QuietZones(x);
        BarHeight(firstBar, measured.empty() ? 0 : measured.front());
        ReadBack(x);
    }

    // Every element against its modules, the two-width ratio, and decodability.
    void Elements(const std::vector<int>& measured, int x) {
        const std::vector<std::uint8_t>& nominal = o_.elements;
        if (nominal.empty()) {
            Add(Words(verify::kElementWidths, Said("verify-not-measured-modules")));
            return;
        }
        // Ink across the scan line, or bars that have run together, change the count. Widths can
        // then no longer be paired with elements, so decodability is an F at once and neither the
        // deviation nor the ratio is worked out.
        if (measured.size() != nominal.size()) {
            VerifiedParameter p =
                Words(verify::kElementWidths,
                      Said("verify-elements-seen",
                           {{"count", IntText(static_cast<std::int64_t>(measured.size()))}}));
            p.limit = IntText(static_cast<std::int64_t>(nominal.size())) + " elements";
            Add(std::move(p));
            VerifiedParameter d = Number(verify::kDecodability, 0, "", "≥ 0.25", 'F');
            Fail(d, Said("verify-scan-line",
                         {{"found", IntText(static_cast<std::int64_t>(measured.size()))},
                          {"count", IntText(static_cast<std::int64_t>(nominal.size()))}}));
            Add(std::move(d));
            return;
        }
        const bool twoWidths = RowOf(o_.symbology)->twoWidths;
        double worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < nominal.size(); ++i) {
            const bool bar = i % 2 == 0;
            // In a one-width symbology an element is a count of modules. In a two-width one it is
            // a code: 0 for a gap of `gapDots`, 1 for narrow, 2 for wide and 3 for a width that is
            // not compared.
            double want;
            if (!twoWidths) {
                want = static_cast<double>(nominal[i]) * x;
            } else if (nominal[i] == 0) {
                want = o_.gapDots;
            } else {
                const int narrow = bar ? o_.narrowBarDots : o_.narrowSpaceDots;
                // A wide element is held to the ratio asked for, where there is one, and not to
                // the whole dots it was given: a ratio of 2.5 on 3 narrow dots wants 7.5, so a
                // width of 8 is off by 0.5 dots, or 0.17 X when X is 3.
                want = nominal[i] == 1     ? narrow
                       : o_.ratioAsked > 0 ? o_.ratioAsked * narrow
                       : bar               ? o_.wideBarDots
                                           : o_.wideSpaceDots;
            }
            if (twoWidths && nominal[i] == 3)
                continue;  // a width of its own, neither narrow nor wide
            const double off = std::abs(measured[i] - want);
            if (off > worst) {
                worst = off;
                worstAt = i;
            }
        }
        VerifiedParameter widths = Number(verify::kElementWidths, worst / x, "X");
        widths.message = worst == 0
                             ? Said("verify-widths-exact")
                             : Said("verify-widths-deviation",
                                    {{"dots", Fixed(worst, 1)},
                                     {"element", IntText(static_cast<std::int64_t>(worstAt) + 1)}});
        Add(std::move(widths));
        if (twoWidths)
            Ratio(measured, x);
        AddDecodability(Margin(measured));
    }

    // The achieved wide:narrow ratio of bars and of spaces, the one further from the range.
    void Ratio(const std::vector<int>& measured, int x) {
        // Codes 0 and 3 are neither narrow nor wide and would shift the means, so they are left
        // out of the sums.
        double sum[2][2] = {};  // [space][wide]
        int count[2][2] = {};
        for (std::size_t i = 0; i < measured.size(); ++i) {
            const std::uint8_t kind = o_.elements[i];
            if (kind == 0 || kind == 3)
                continue;
            sum[i % 2][kind - 1] += measured[i];
            ++count[i % 2][kind - 1];
        }
        const SymbologyRule* rule = RuleOf(o_.symbology);
        if (rule == nullptr)
            return;
        // Below `smallXMm` the stricter least applies. Code 39 with an X of 3 dots at 8 dots a
        // millimetre measures 0.375 mm and needs 2.2; at 4 dots, 0.50 mm is not below the bound
        // and 2.0 is enough.
        const double symbologyLeast =
            Mm(x) < rule->smallXMm ? rule->ratioMinSmallX : rule->ratioMin;
        // An application may ask more of it than the symbology (ITF-14).
        const bool byApplication = figures_ != nullptr && figures_->ratioMin > symbologyLeast;
        const double least = byApplication ? figures_->ratioMin : symbologyLeast;
        VerifiedParameter p;
        // Lower than any real distance, so that a first ratio inside the range, at distance 0, is
        // taken too. Spaces replace bars only when they lie further out, and no row is added when
        // neither has both widths.
        double furthest = -1;
        for (int space = 0; space < 2; ++space) {
            if (count[space][0] == 0 || count[space][1] == 0)
                continue;
            // Mean wide over mean narrow: wide bars averaging 5 dots and narrow ones averaging 2
            // give 2.5.
            const double ratio =
                (sum[space][1] / count[space][1]) / (sum[space][0] / count[space][0]);
            const double outside = std::max({least - ratio, ratio - rule->ratioMax, 0.0});
            if (outside > furthest) {
                furthest = outside;
                p = Number(verify::kRatio, ratio,
                           space != 0 ? "wide:narrow (spaces)" : "wide:narrow (bars)",
                           Fixed(least, 2) + "-" + Fixed(rule->ratioMax, 1));
                if (outside > 0.005) {
                    const std::string why =
                        byApplication ? " (" + std::string(NameOf(options_.application)) + ")"
                        : least > rule->ratioMin
                            ? Said("verify-ratio-small-x", {{"mm", Fixed(rule->smallXMm, 2)}})
                            : "";
                    Fail(p, Said(space != 0 ? MessageId("verify-ratio-spaces")
                                            : MessageId("verify-ratio-bars"),
                                 {{"ratio", Fixed(ratio, 2)},
                                  {"range", Fixed(least, 2) + "-" + Fixed(rule->ratioMax, 1)},
                                  {"why", why}}));
                }
            }
        }
        if (furthest >= 0)
            Add(std::move(p));
    }

    // Decodability of a one-width symbology: every edge-to-similar-edge distance (a bar and
    // the space after it, a space and the bar after it) in the symbol's modules, against the
    // reference decode's thresholds halfway between whole modules.
    double EdgeMargin(const std::vector<int>& measured) const {
        // The module is the measured length over the nominal count of modules, so an even error of
        // scale costs nothing. Margin is the way in, as it makes sure that both lists have the
        // same length.
        double dots = 0, modules = 0;
        for (std::size_t i = 0; i < measured.size(); ++i) {
            dots += measured[i];
            modules += o_.elements[i];
        }
        const double module = dots / modules;
        double v = 1;
        for (std::size_t i = 0; i + 1 < measured.size(); ++i) {
            // Pairs are used because even bar growth adds to a bar what it takes from the next
            // space and leaves their sum alone. With a module of 4 dots, a pair of 3 modules that
            // measures 13 dots comes to 3.25, which is 0.25 off and a margin of 0.5. From half a
            // module off, the margin is 0.
            const double e = (measured[i] + measured[i + 1]) / module;
            const double nominal = o_.elements[i] + o_.elements[i + 1];
            v = std::min(v, std::max(0.0, (0.5 - std::abs(e - nominal)) / 0.5));
        }
        return v;
    }

    // Decodability of a two-width symbology: every element against the threshold halfway
    // between the mean narrow and the mean wide element.
    double TwoWidthMargin(const std::vector<int>& measured) const {
        double sum[2] = {};
        int count[2] = {};
        for (std::size_t i = 0; i < measured.size(); ++i) {
            if (o_.elements[i] == 1 || o_.elements[i] == 2) {
                sum[o_.elements[i] - 1] += measured[i];
                ++count[o_.elements[i] - 1];
            }
        }
        if (count[0] == 0 || count[1] == 0)
            return 0;
        const double narrow = sum[0] / count[0], wide = sum[1] / count[1];
        const double threshold = (narrow + wide) / 2, half = (wide - narrow) / 2;
        // When wide elements are on average no wider than narrow ones, no threshold tells them
        // apart: the margin is 0, and the loop with its division by `half` is skipped.
        double v = half > 0 ? 1 : 0;
        for (std::size_t i = 0; i < measured.size() && half > 0; ++i) {
            if (o_.elements[i] != 1 && o_.elements[i] != 2)
                continue;
            // The distance on the element's own side of the threshold. Means of 2 and 5 put the
            // threshold at 3.5 with a half distance of 1.5, so a narrow element of 3 dots gets 0.5
            // / 1.5, about 0.33, and one of 4 dots, on the wrong side, gets 0.
            const double side =
                o_.elements[i] == 2 ? measured[i] - threshold : threshold - measured[i];
            v = std::min(v, std::max(0.0, side / half));
        }
        return v;
    }

    // The reference decode's figure for the widths; 0 when they are not the symbol's elements.
    double Margin(const std::vector<int>& measured) const {
        // The trials hand in rows in which bars may have vanished or merged, so the length is
        // tested before the elements are looked up by place.
        if (measured.size() != o_.elements.size() || measured.empty())
            return 0;
        return RowOf(o_.symbology)->twoWidths ? TwoWidthMargin(measured) : EdgeMargin(measured);
    }

    // The bars and spaces of one row of a picture, from the first bar to the last.
    static std::vector<int> RunsOf(const GreyPicture& p, int y) {
        std::vector<int> runs;
        bool dark = false;
        for (int x = 0; x < p.width; ++x) {
            const bool ink = p.grey[static_cast<std::size_t>(y) * p.width + x] == 0;
            if (runs.empty() && !ink)
                continue;
            if (runs.empty() || ink != dark) {
                runs.push_back(0);
                dark = ink;
            }
            ++runs.back();
        }
        if (!runs.empty() && runs.size() % 2 == 0)
            runs.pop_back();
        return runs;
    }

    void AddDecodability(double v) {
        // With application figures a D is already too low; without them only an F fails. A value
        // of 0.33, a D, fails in the first case and passes in the second.
        const char least = figures_ != nullptr ? 'C' : 'D';
        VerifiedParameter p = Number(verify::kDecodability, v, "",
                                     least == 'C' ? "≥ 0.37" : "≥ 0.25", GradeOfMargin(v));
        if (p.grade > least)
            Fail(p, Said("verify-decodability", {{"value", Fixed(v, 2)},
                                                 {"grade", std::string(1, p.grade)},
                                                 {"least", std::string(1, least)}}));
        Add(std::move(p));
    }

    // The clear space before and after the symbol along its reading, in modules.
    void QuietZones(int x) {
        // The widths asked for, in dots. Clear space is counted only up to them, so a reported
        // figure equal to the limit means that much or more.
        const std::int64_t need[2] = {std::int64_t{o_.quietBefore} * x,
                                      std::int64_t{o_.quietAfter} * x};
        if (need[0] == 0 && need[1] == 0) {
            Add(Words(verify::kQuietZone, Said("verify-none-asked")));
            return;
        }
        // The two sides' shares are then compared by cross multiplication, without dividing: 80
        // clear of 100 against 30 of 40 compares 3200 with 3000, so the second side, at 75
        // percent, is the shorter.
        const std::int64_t clear[2] = {ClearBefore(need[0]), ClearAfter(need[1])};
        // The side with less of what it needs (a side that needs none aside).
        const int side = need[0] == 0                               ? 1
                         : need[1] == 0                             ? 0
                         : clear[0] * need[1] <= clear[1] * need[0] ? 0
                                                                    : 1;
        VerifiedParameter p =
            Number(verify::kQuietZone, static_cast<double>(clear[side]) / x, "X",
                   "≥ " + IntText(side == 0 ? o_.quietBefore : o_.quietAfter), 'A');
        for (int s = 0; s < 2; ++s) {
            if (clear[s] < need[s]) {
                p.grade = 'F';
                Fail(p, Said(s == 0 ? MessageId("verify-quiet-before")
                                    : MessageId("verify-quiet-after"),
                             {{"modules", Fixed(static_cast<double>(clear[s]) / x, 1)},
                              {"dots", IntText(clear[s])},
                              {"need", IntText(s == 0 ? o_.quietBefore : o_.quietAfter)}}));
                break;
            }
        }
        Add(std::move(p));
    }

    // Clear columns left of the symbol (up to `need`), over its whole height.
    std::int64_t ClearBefore(std::int64_t need) const {
        // Counts outwards from column -1, the one next to the symbol, up to the first that is not
        // clear: a blocked column at distance d leaves d - 1.
        for (std::int64_t d = 1; d <= need; ++d) {
            if (!ClearLine(-d, 0, height_))
                return d - 1;
        }
        return need;
    }
    // Starts at `width_`, which is already the first column outside, so here a blocked step d
    // leaves d columns clear.
    std::int64_t ClearAfter(std::int64_t need) const {
        for (std::int64_t d = 0; d < need; ++d) {
            if (!ClearLine(width_ + d, 0, height_))
                return d;
        }
        return need;
    }
    // Upright column u from v0 to v1 is on the picture and holds no ink.
    bool ClearLine(std::int64_t u, std::int64_t v0, std::int64_t v1) const {
        for (std::int64_t v = v0; v < v1; ++v) {
            // Off the picture counts as not clear, so a symbol too near the picture's edge lacks
            // quiet zone even with no ink there.
            if (!dots_.On(u, v) || dots_.Ink(u, v))
                return false;
        }
        return true;
    }
    // Upright row v from u0 to u1 is on the picture and holds no ink.
    bool ClearRow(std::int64_t v, std::int64_t u0, std::int64_t u1) const {
        for (std::int64_t u = u0; u < u1; ++u) {
            if (!dots_.On(u, v) || dots_.Ink(u, v))
                return false;
        }
        return true;
    }

    // The height of the first bar, in the middle of its width.
    void BarHeight(std::int64_t firstBar, int firstWidth) {
        if (firstBar < 0)
            return;
        const std::int64_t u = firstBar + firstWidth / 2;
        // Adds up the ink of the whole column, so a light gap in the bar shortens the height by
        // its own dots and does not end the count.
        std::int64_t dots = 0;
        for (std::int64_t v = 0; v < height_; ++v)
            dots += dots_.Ink(u, v) ? 1 : 0;
        const double mm = Mm(static_cast<double>(dots));
        VerifiedParameter p = Number(verify::kBarHeight, mm, "mm");
        if (figures_ != nullptr && figures_->barHeightMm > 0) {
            const int x = std::max(o_.narrowBarDots > 0 ? o_.narrowBarDots : o_.moduleDots, 1);
            // Where the height scales, the figure holds at the target X and changes in proportion,
            // with X capped at its greatest: 20 mm at a target of 0.50 mm asks for 10 mm at an X
            // of 0.25 mm. Without a target there is nothing to divide by, and the plain figure
            // stands.
            const double least = figures_->heightScales && figures_->xTargetMm > 0
                                     ? figures_->barHeightMm * std::min(Mm(x), figures_->xMaxMm) /
                                           figures_->xTargetMm
                                     : figures_->barHeightMm;
            p.limit = "≥ " + Fixed(least, 2);
            if (mm + 0.0005 < least)
                Fail(p, Said(figures_->heightScales ? MessageId("verify-bar-height-at-x")
                                                    : MessageId("verify-bar-height"),
                             {{"mm", Fixed(mm, 2)},
                              {"application", NameOf(options_.application)},
                              {"least", Fixed(least, 2)}}));
        }
        Add(std::move(p));
    }

    // Decoded as drawn, after a dot of growth and of shrink, and with each dead head dot.
    void ReadBack(int x) {
        Add(Words(verify::kDirection, Said(PicketFence(o_) ? MessageId("verify-picket-fence")
                                                           : MessageId("verify-ladder"))));
        if (!format_) {
            Add(Words(verify::kDecode, Said("verify-not-measured-decoder")));
            Add(Words(verify::kGrowth, Said("verify-not-measured")));
            Add(Words(verify::kDeadDot, Said("verify-not-measured")));
            return;
        }
        // At most 24 rows from the middle, which keeps the many trials below cheap: a height of
        // 100 gives rows 38 to 61.
        const std::int64_t rows = std::min<std::int64_t>(height_, 24);
        const std::int64_t top = (height_ - rows) / 2;
        const std::int64_t margin = std::max<std::int64_t>(10 * x, 20);
        const GreyPicture clean = PictureOf(dots_, width_, top, rows, margin);
        const std::optional<std::string> read = ReadSymbol(clean, *format_);
        Add(Words(verify::kDecode,
                  Said(read ? MessageId("verify-reads") : MessageId("verify-does-not-read")), {},
                  read ? 'A' : 'F'));
        // The trials are judged against this reading, so without it there is nothing to compare
        // them with.
        if (!read) {
            Add(Words(verify::kGrowth, Said("verify-not-measured-unread")));
            Add(Words(verify::kDeadDot, Said("verify-not-measured-unread")));
            return;
        }
        // The aperture of a verifier for this X: about 0.6 X, an odd number of dots.
        const int aperture = 2 * (x / 3) + 1;
        // A simulated picture reads when the reference decode reads the widths of a row the
        // scan crosses (the middle one, else the first), or else when zxing-cpp reads it as
        // it read the symbol: the one is stricter than the other for some symbologies.
        // Where every row of the symbol is alike, three of them stand for all.
        bool alike = true;
        // Each row is compared with the first of the band. A single row that differs, for instance
        // where another object's ink crosses part of the symbol, is enough to keep the whole band
        // for the trials.
        for (int r = 1; r < clean.height - 2 * kBandMargin && alike; ++r) {
            alike = std::equal(
                clean.grey.begin() + static_cast<std::ptrdiff_t>(kBandMargin) * clean.width,
                clean.grey.begin() + static_cast<std::ptrdiff_t>(kBandMargin + 1) * clean.width,
                clean.grey.begin() + static_cast<std::ptrdiff_t>(kBandMargin + r) * clean.width);
        }
        const GreyPicture base = alike ? PictureOf(dots_, width_, top + rows / 2,
                                                   std::min<std::int64_t>(rows, 3), margin)
                                       : clean;
        auto reads = [&](const GreyPicture& p) {
            // An X of 1 or 2 dots gives an aperture of one dot, which leaves the picture as it is;
            // 3 gives 3 and 6 gives 5.
            const GreyPicture seen = ThroughAperture(p, aperture);
            if (!o_.elements.empty()) {
                // The first row stands in when the middle one is blank, as after a dead dot has
                // wiped that row of a ladder symbol. When a row has runs but no margin, no other
                // row is tried and the decoder has the last word.
                for (const int r : {seen.height / 2, static_cast<int>(kBandMargin)}) {
                    const std::vector<int> runs = RunsOf(seen, r);
                    if (!runs.empty()) {
                        if (Margin(runs) > 0)
                            return true;
                        break;
                    }
                }
            }
            // The reading has to equal the one made from the symbol as drawn, so reading as
            // something else counts as failing. The harder pass is spared for a picket fence
            // symbol with rows all alike, where other rows have nothing different to offer.
            return ReadSymbol(seen, *format_, !alike || !PicketFence(o_)) == read;
        };

        const bool grows = reads(Grown(base, 1)), shrinks = reads(Grown(base, -1));
        const auto outcome = [](bool reads) {
            return Message(reads ? MessageId("verify-reads") : MessageId("verify-fails"));
        };
        VerifiedParameter growth =
            Words(verify::kGrowth,
                  Said("verify-growth", {{"grows", outcome(grows)}, {"shrinks", outcome(shrinks)}}),
                  Said("verify-growth-limit"));
        // One failing direction is enough to fail the row. The row has no letter, so the symbol's
        // grade does not change with it.
        if (!grows || !shrinks)
            Fail(growth, Said(!grows && !shrinks ? MessageId("verify-growth-fails-both")
                              : !grows           ? MessageId("verify-growth-fails-grown")
                                                 : MessageId("verify-growth-fails-shrunk")));
        Add(std::move(growth));

        // A dead head dot blanks one canvas column: across the bars of a picket fence symbol
        // (an upright column of the picture), along a ladder symbol (an upright row). Columns
        // outside the rows read leave the picture as it is.
        std::int64_t lost = 0, covered = 0, first = -1;
        if (PicketFence(o_)) {
            for (std::int64_t u = 0; u < width_; ++u) {
                bool ink = false;
                // A column without ink in the band prints nothing there, so losing its dot changes
                // nothing: it counts as covered but is not tried.
                for (std::int64_t r = 0; r < rows && !ink; ++r)
                    ink = clean.grey[static_cast<std::size_t>(r + kBandMargin) * clean.width +
                                     static_cast<std::size_t>(u + margin)] == 0;
                ++covered;
                if (!ink)
                    continue;
                // The column is blanked over the picture's full height. A bar one dot wide
                // disappears; a wider one is thinned at an edge or split within.
                GreyPicture dead = base;
                for (std::int64_t r = 0; r < dead.height; ++r)
                    dead.At(u + margin, r) = 255;
                if (!reads(dead)) {
                    ++lost;
                    if (first < 0)
                        first = HeadColumnOf(o_, u);
                }
            }
        } else {
            // Here a lost dot takes a whole row, so the trials use the band itself, whose other
            // rows can still carry the symbol; the shortened picture has too few to show that.
            // Only the band's rows are tried, while `covered` stands for the full height.
            covered = height_;
            for (std::int64_t r = 0; r < rows; ++r) {
                GreyPicture dead = clean;
                for (std::int64_t u = 0; u < dead.width; ++u)
                    dead.At(u, r + kBandMargin) = 255;
                if (!reads(dead)) {
                    ++lost;
                    // The row in the band becomes an upright row by adding `top`, and then a
                    // canvas column.
                    if (first < 0)
                        first = HeadColumnOf(o_, top + r);
                }
            }
        }
        VerifiedParameter dead =
            Number(verify::kDeadDot, static_cast<double>(lost), "columns", "0");
        dead.message = PicketFence(o_) ? Said("verify-dead-each", {{"covered", IntText(covered)}})
                                       : Said("verify-dead-rows", {{"rows", IntText(rows)},
                                                                   {"covered", IntText(covered)}});
        if (lost > 0)
            Fail(dead, Said(PicketFence(o_) ? MessageId("verify-dead-picket-fence")
                                            : MessageId("verify-dead-ladder"),
                            {{"lost", IntText(lost)},
                             {"covered", IntText(covered)},
                             {"first", IntText(first)}}));
        Add(std::move(dead));
    }

    // ---- two-dimensional symbols ----

    void TwoDimensional() {
        // Both pitches are kept at 1 or more, since they serve as divisors below; without a pitch
        // along, modules are taken as square.
        const int across = std::max(o_.moduleDots, 1);
        const int along = std::max(o_.moduleAlongDots > 0 ? o_.moduleAlongDots : across, 1);
        XDimension(across);
        VerifiedParameter size = Number(verify::kModuleSize, Mm(across), "mm");
        size.message = Said("verify-module-size", {{"across", across}, {"along", along}});
        Add(std::move(size));
        const bool matrix =
            o_.symbology == Symbology::kQrCode || o_.symbology == Symbology::kDataMatrix;
        if (matrix) {
            // The difference over the mean of the two: 10 dots by 11 give 1 / 10.5, about 0.095, a
            // C, while 4 by 5 give 0.22, an F.
            const double anu = std::abs(across - along) / ((across + along) / 2.0);
            Add(Number(verify::kAxialNonUniformity, anu, "", "≤ 0.12",
                       GradeOfAxialNonUniformity(anu)));
            // Every module is drawn on whole dots at its own pitch: no grid position is off
            // the symbol's ideal grid by a dot.
            VerifiedParameter grid =
                Number(verify::kGridNonUniformity, 0, "X", "≤ 0.75", GradeOfGridNonUniformity(0));
            grid.message = Said("verify-grid");
            Add(std::move(grid));
        }
        QuietZones2D(across, along);
        if (o_.grid.empty()) {
            Add(Words(verify::kDamage, Said("verify-not-measured-modules")));
            return;
        }
        Damage(across, along);
    }

    void QuietZones2D(int across, int along) {
        // Left, right, above and below in upright terms, the first two in modules across and the
        // others in modules along. The names of the sides, the divisor and the modules needed all
        // go by these places, so the order must stay the same throughout.
        const std::int64_t need[4] = {
            std::int64_t{o_.quietBefore} * across, std::int64_t{o_.quietAfter} * across,
            std::int64_t{o_.quietAcross} * along, std::int64_t{o_.quietAcross} * along};
        std::int64_t clear[4] = {ClearBefore(need[0]), ClearAfter(need[1]), need[2], need[3]};
        for (std::int64_t d = 1; d <= need[2]; ++d) {
            if (!ClearRow(-d, 0, width_)) {
                clear[2] = d - 1;
                break;
            }
        }
        for (std::int64_t d = 0; d < need[3]; ++d) {
            if (!ClearRow(height_ + d, 0, width_)) {
                clear[3] = d;
                break;
            }
        }
        const MessageId sides[] = {"check-side-left", "check-side-right", "check-side-above",
                                   "check-side-below"};
        double least = 1e9;
        int worst = -1;
        for (int s = 0; s < 4; ++s) {
            if (need[s] == 0)
                continue;
            // A side that falls short goes before one that does not, even with more modules clear;
            // between sides of equal standing the fewer modules decide. With 3 clear of 4 needed
            // on one side and 2 of 2 on another, the first is reported.
            const double modules = static_cast<double>(clear[s]) / (s < 2 ? across : along);
            if (worst < 0 || (clear[s] < need[s] && clear[worst] >= need[worst]) ||
                ((clear[s] < need[s]) == (clear[worst] < need[worst]) && modules < least)) {
                least = modules;
                worst = s;
            }
        }
        if (worst < 0) {
            Add(Words(verify::kQuietZone, Said("verify-none-asked")));
            return;
        }
        const int modulesNeeded =
            worst < 2 ? (worst == 0 ? o_.quietBefore : o_.quietAfter) : o_.quietAcross;
        VerifiedParameter p =
            Number(verify::kQuietZone, least, "X", "≥ " + IntText(modulesNeeded), 'A');
        if (clear[worst] < need[worst]) {
            p.grade = 'F';
            Fail(p, Said("verify-quiet-zone", {{"side", Message(sides[worst])},
                                               {"modules", Fixed(least, 1)},
                                               {"need", IntText(modulesNeeded)}}));
        }
        Add(std::move(p));
    }

    // A picture of the symbol's modules (3 pixels a module across), with the modules for
    // which `flip` says so the other way round.
    template <typename Flip>
    GreyPicture ModulePicture(int across, int along, Flip flip) const {
        // Made from the grid alone and not from the canvas, so other objects and the real quiet
        // zones play no part; faults come in only through `flip`.
        const int px = 3;
        // Keeps the drawn proportions: modules of 2 by 6 dots become 3 by 9 pixels. Modules
        // flatter than they are wide are still given 3 pixels.
        const int py = std::max(3, static_cast<int>(std::lround(3.0 * along / across)));
        const int margin = 5 * px;
        GreyPicture p;
        p.width = o_.gridColumns * px + 2 * margin;
        p.height = o_.gridRows * py + 2 * margin;
        p.grey.assign(static_cast<std::size_t>(p.width) * p.height, 255);
        for (int r = 0; r < o_.gridRows; ++r) {
            for (int c = 0; c < o_.gridColumns; ++c) {
                bool darkModule = o_.grid[static_cast<std::size_t>(r) * o_.gridColumns + c] != 0;
                if (flip(r, c))
                    darkModule = !darkModule;
                if (!darkModule)
                    continue;
                for (int y = 0; y < py; ++y) {
                    for (int x = 0; x < px; ++x)
                        p.At(margin + c * px + x, margin + r * py + y) = 0;
                }
            }
        }
        return p;
    }

    // Other objects' ink over the symbol's modules, counted as damage; what is left of the
    // error correction; and what one dead head dot does.
    void Damage(int across, int along) {
        // Modules are placed by their pitch, `across` and `along`, while the drawn size of a
        // module, which may differ from it, decides where its middle lies.
        const int cell = std::max(o_.cellDots > 0 ? o_.cellDots : across, 1);
        const int cellAlong = o_.symbology == Symbology::kDataMatrix ? cell : along;
        const Placement at = PlacementOf(o_);
        std::vector<DotRect> others;
        for (std::size_t k = 0; k < objects_.size(); ++k) {
            // The symbol itself is left out, since its own box would mark its modules as covered.
            // A frame comes as its four sides, so one drawn round the symbol does no damage unless
            // a side crosses it.
            if (k == index_ || objects_[k].box.Empty())
                continue;
            for (const DotRect& r : InkRects(objects_[k])) {
                if (Intersects(r, o_.box))
                    others.push_back(r);
            }
        }
        const std::size_t modules = o_.grid.size();
        std::vector<std::uint8_t> damaged(modules, 0);
        std::int64_t count = 0;
        for (int r = 0; r < o_.gridRows; ++r) {
            for (int c = 0; c < o_.gridColumns; ++c) {
                // One dot in the middle stands for the module: with a pitch and size of 4 dots,
                // column 2 is judged at dot 10. Ink that touches only a module's rim is not
                // counted.
                const std::int64_t u = std::int64_t{c} * across + cell / 2,
                                   v = std::int64_t{r} * along + cellAlong / 2;
                const DotRect centre = at.ToCanvas({u, v, u + 1, v + 1});
                const std::size_t i = static_cast<std::size_t>(r) * o_.gridColumns + c;
                bool hit = std::ranges::any_of(
                    others, [&](const DotRect& box) { return Intersects(box, centre); });
                // Two tests: another object over the middle counts even where the dot happens to
                // have the right colour, and a dot of the wrong colour counts whatever caused it.
                hit = hit || dots_.Ink(u, v) != (o_.grid[i] != 0);
                damaged[i] = hit ? 1 : 0;
                count += hit ? 1 : 0;
            }
        }
        // The undamaged grid's reading is what the trials are compared with. It stays empty
        // without a decoder format or when the picture does not read, and `readsWith` then answers
        // false; `intact` must be tested first, or that false would pass for damage.
        std::optional<std::string> intact;
        if (format_)
            intact =
                ReadSymbol(ModulePicture(across, along, [](int, int) { return false; }), *format_);
        auto readsWith = [&](auto flip) {
            return intact && ReadSymbol(ModulePicture(across, along, flip), *format_) == intact;
        };

        VerifiedParameter p = Number(verify::kDamage, static_cast<double>(count), "modules", "0");
        // Three states: empty when no trial was made, else whether the damaged symbol reads.
        // Testing the optional itself asks only whether there was a trial; `*stillReads` gives the
        // outcome, and confusing the two would report a failed reading as a good one.
        std::optional<bool> stillReads;
        if (count > 0 && intact) {
            stillReads = readsWith([&](int r, int c) {
                return damaged[static_cast<std::size_t>(r) * o_.gridColumns + c] != 0;
            });
        }
        if (count > 0) {
            std::string message =
                Said("verify-damage", {{"count", IntText(count)},
                                       {"modules", IntText(static_cast<std::int64_t>(modules))}});
            if (stillReads)
                message += Said(*stillReads ? MessageId("verify-damage-still-reads")
                                            : MessageId("verify-damage-no-longer-reads"));
            Fail(p, std::move(message));
        }
        Add(std::move(p));

        if (o_.correctable > 0) {
            // `correctable` is a share, here set against damaged modules: 0.15 of 400 modules is
            // 60, so 15 damaged ones leave 1 - 15 / 60 = 0.75. Heavier damage would go below 0,
            // hence the clamp.
            double uec =
                1 - static_cast<double>(count) / (o_.correctable * static_cast<double>(modules));
            // The trial outranks the estimate: when the damaged symbol no longer reads, nothing
            // counts as left.
            if (stillReads && !*stillReads)
                uec = 0;
            uec = std::clamp(uec, 0.0, 1.0);
            VerifiedParameter left =
                Number(verify::kUnusedErrorCorrection, uec, "", "≥ 0.25", GradeOfMargin(uec));
            left.message = Said(
                "verify-error-correction-left",
                {{"percent", Fixed(100 * uec, 0)}, {"codewords", Fixed(100 * o_.correctable, 0)}});
            Add(std::move(left));
        }

        // A dead head dot: a module keeps half its width or more when it is two dots or more
        // across the head; one dot across, the line of modules it prints is lost.
        const int acrossHead = PicketFence(o_) ? cell : cellAlong;
        // The head runs along the label's width, so a dead dot takes a column of modules from a
        // picket fence symbol and a row from a ladder one.
        const int lines = PicketFence(o_) ? o_.gridColumns : o_.gridRows;
        VerifiedParameter dead = Number(verify::kDeadDot, 0, "columns", "0");
        if (acrossHead >= 2 || !intact) {
            dead.message = acrossHead >= 2
                               ? Said("verify-dead-wide-modules", {{"dots", acrossHead}})
                               : Said("verify-dead-not-simulated");
            Add(std::move(dead));
            return;
        }
        std::int64_t lost = 0;
        for (int line = 0; line < lines; ++line) {
            // Only the line's dark modules are flipped, because a dead dot can leave ink out but
            // not add it. Each line costs a decoding of its own.
            const bool reads = readsWith([&](int r, int c) {
                const int at = PicketFence(o_) ? c : r;
                return at == line && o_.grid[static_cast<std::size_t>(r) * o_.gridColumns + c] != 0;
            });
            lost += reads ? 0 : 1;
        }
        dead.value = static_cast<double>(lost);
        if (lost > 0)
            Fail(dead, Said("verify-dead-lines", {{"lost", IntText(lost)}, {"lines", lines}}));
        Add(std::move(dead));
    }

    std::span<const DrawnObject> objects_;
    const DrawnObject& o_;
    std::size_t index_;
    const VerifyOptions& options_;
    Upright dots_;
    std::int64_t width_, height_;
    std::optional<ZXing::BarcodeFormat> format_;
    // Null when no application figures apply: X then has no limit, bar height no least, and
    // decodability passes with a D.
    const Gs1Figures* figures_;
    SymbolVerification result_;
};

}  // namespace

SymbolVerification VerifySymbol(const PreviewCanvas& canvas, std::span<const DrawnObject> objects,
                                std::size_t index, const VerifyOptions& options) {
    return SymbolVerifier(canvas, objects, index, options).Run();
}

namespace {

// What a symbol's verification depends on: the symbol as drawn and where, the picture's size,
// the dots of the symbol and its quiet zones, and the other objects' ink over it. Two
// independent hashes of it stand for it.
VerificationCache::Key KeyOf(const PreviewCanvas& canvas, std::span<const DrawnObject> objects,
                             std::size_t index) {
    const DrawnObject& o = objects[index];
    std::string text;
    auto number = [&](std::int64_t v) { text.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto bytes = [&](std::string_view b) {
        // The length goes first so that neighbouring texts cannot run together: without it, ab
        // followed by c would give the same bytes as a followed by bc.
        number(static_cast<std::int64_t>(b.size()));
        text += b;
    };
    bytes(o.kind);
    bytes(o.data);
    bytes(o.encoded);
    bytes(std::string_view(reinterpret_cast<const char*>(o.elements.data()), o.elements.size()));
    bytes(std::string_view(reinterpret_cast<const char*>(o.grid.data()), o.grid.size()));
    for (const std::int64_t v : {std::int64_t{static_cast<int>(o.symbology)},
                                 std::int64_t{o.direction},
                                 o.box.x0,
                                 o.box.y0,
                                 o.box.x1,
                                 o.box.y1,
                                 std::int64_t{o.gs1},
                                 std::int64_t{o.moduleDots},
                                 std::int64_t{o.quietBefore},
                                 std::int64_t{o.quietAfter},
                                 std::int64_t{o.quietAcross},
                                 std::int64_t{o.narrowBarDots},
                                 std::int64_t{o.wideBarDots},
                                 std::int64_t{o.narrowSpaceDots},
                                 std::int64_t{o.wideSpaceDots},
                                 std::int64_t{o.gapDots},
                                 std::int64_t{o.gridColumns},
                                 std::int64_t{o.gridRows},
                                 std::int64_t{o.moduleAlongDots},
                                 std::int64_t{o.cellDots},
                                 std::int64_t{canvas.Width()},
                                 std::int64_t{canvas.Height()}})
        number(v);
    number(static_cast<std::int64_t>(std::llround(o.ratioAsked * 1000)));
    number(static_cast<std::int64_t>(std::llround(o.correctable * 1000)));
    // The dots the verification may read: the box and its quiet zones all round.
    const std::int64_t reach =
        std::int64_t{std::max({o.quietBefore, o.quietAfter, o.quietAcross})} *
        std::max({o.moduleDots, o.moduleAlongDots, o.narrowBarDots, 1});
    const std::int64_t x0 = std::max<std::int64_t>(o.box.x0 - reach, 0),
                       x1 = std::min<std::int64_t>(o.box.x1 + reach, canvas.Width()),
                       y0 = std::max<std::int64_t>(o.box.y0 - reach, 0),
                       y1 = std::min<std::int64_t>(o.box.y1 + reach, canvas.Height());
    for (std::int64_t y = y0; y < y1; ++y) {
        // Eight dots make a byte. After the loop the rest of the row is added, or the last full
        // byte once more, so rows of one width take the same number of bytes and cannot shift into
        // one another.
        std::uint8_t bits = 0;
        for (std::int64_t x = x0; x < x1; ++x) {
            bits = static_cast<std::uint8_t>(
                bits << 1 | (canvas.IsInk(static_cast<int>(x), static_cast<int>(y)) ? 1 : 0));
            if ((x - x0) % 8 == 7)
                text += static_cast<char>(bits);
        }
        text += static_cast<char>(bits);
    }
    for (std::size_t k = 0; k < objects.size(); ++k) {
        if (k == index || objects[k].box.Empty())
            continue;
        for (const DotRect& r : InkRects(objects[k])) {
            if (Intersects(r, o.box)) {
                for (const std::int64_t v : {r.x0, r.y0, r.x1, r.y1})
                    number(v);
            }
        }
    }
    ContentHash hash;
    hash.Add(text);
    const ContentKey key = hash.Key();
    return {key.a, key.b};
}

}  // namespace

// The pointer leads into the map and is good only until Keep empties it; VerifyLabel copies the
// value at once.
const SymbolVerification* VerificationCache::Find(const Key& key) const {
    const auto found = kept_.find(key);
    return found != kept_.end() ? &found->second : nullptr;
}

// A full cache is emptied outright, which needs no record of age or use. An entry already under
// the key stays as it is, since emplace does not overwrite.
void VerificationCache::Keep(const Key& key, const SymbolVerification& v) {
    if (kept_.size() >= kVerificationsKept)
        kept_.clear();
    kept_.emplace(key, v);
}

std::vector<SymbolVerification> VerifyLabel(const PreviewCanvas& canvas,
                                            std::span<const DrawnObject> objects,
                                            const VerifyOptions& options,
                                            VerificationCache* cache) {
    std::vector<SymbolVerification> result;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const DrawnObject& o = objects[i];
        // Skipped objects leave no place in the result, so an index into `objects` is not an index
        // into what is returned.
        if (o.drawnClass != DrawnClass::kSymbol || !o.problem.empty() || o.box.Empty())
            continue;
        if (cache == nullptr) {
            result.push_back(VerifySymbol(canvas, objects, i, options));
            continue;
        }
        // The key leaves the command's offset out, so the same symbol drawn from another place in
        // the stream is still found.
        const VerificationCache::Key key = KeyOf(canvas, objects, i);
        if (const SymbolVerification* kept = cache->Find(key)) {
            cache->Hit();
            result.push_back(*kept);
            result.back().offset = o.offset;  // its command may lie elsewhere in the label
            continue;
        }
        result.push_back(VerifySymbol(canvas, objects, i, options));
        cache->Keep(key, result.back());
    }
    return result;
}

// Null when the symbol has no row of that name, as with bar height on a two-dimensional one.
// Otherwise it points at the first match inside `v`, which must outlive its use.
const VerifiedParameter* ParameterOf(const SymbolVerification& v, std::string_view name) {
    for (const VerifiedParameter& p : v.parameters) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

}  // namespace quern
