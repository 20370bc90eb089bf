// The label frame and the settings that say where and how the next objects draw: the frame's
// end and quantity, the label size, the base reference point, the position, the direction,
// magnification and pitch; printer settings that put no ink on the label, and RFID writes.
#include <algorithm>

#include "commands/codes.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "interpreter/preview_state.h"

namespace quern {

namespace {

using param::AllDigits;
using param::Clamp;
using param::DigitsAt;
using param::IsDigit;
using param::NumberAt;
using param::Readable;
using param::WholeNumber;

// A position parameter (dot + 1) as a dot from the base reference point.
std::optional<std::int64_t> PositionDot(std::string_view params) {
    // Positions count from 1, so "1" is dot 0. The clamp keeps later sums with the base point
    // small.
    const auto n = WholeNumber(params);
    if (!n)
        return std::nullopt;
    return std::clamp<std::int64_t>(*n - 1, -4 * kMaxPreviewDots, 4 * kMaxPreviewDots);
}

}  // namespace

namespace draw {

// Closes the frame and, if a quantity was given, hands the label to the sink with all that was
// gathered for it. A frame without one sends nothing.
bool LabelEnd(PreviewState& p, const RawCommand&, std::string_view) {
    p.inFrame = false;
    if (!p.hasQuantity)
        return true;  // a settings block, not a label
    p.EnsureCanvas();
    ++p.labels;
    PreviewLabel label;
    label.number = p.labels;
    label.quantity = p.quantity;
    label.endOffset = p.commandOffset;
    // The label points to the state's own canvas and does not copy it, so a sink that needs the
    // picture later has to take it during the call.
    label.canvas = &p.canvas;
    label.labelLeft = p.labelLeft;
    label.legend = std::move(p.legend);
    label.legendMessages = std::move(p.legendMessages);
    // Legend lines left out are summed up in one last line, added to the texts and the messages
    // alike so that the two lists stay in step.
    if (p.legendDropped > 0) {
        const Message more("Q614", {{"count", p.legendDropped}});
        label.legend.push_back(more.Text());
        label.legendMessages.push_back(more);
    }
    // A moved-from container is valid but its content is not specified; clearing it makes sure the
    // next label starts empty.
    p.legend.clear();
    label.renderingNotes = std::move(p.renderingNotes);
    p.renderingNotes.clear();
    p.legendMessages.clear();
    label.objects = std::move(p.drawn);
    p.drawn.clear();
    p.sink.Label(label);
    return true;
}

// A valid quantity is what makes the frame a label for LabelEnd. Zero is accepted; a negative or
// unreadable one is refused and leaves the earlier value.
bool Quantity(PreviewState& p, const RawCommand&, std::string_view params) {
    const auto q = WholeNumber(params);
    if (!q || *q < 0)
        return false;
    p.hasQuantity = true;
    p.quantity = *q;
    return true;
}

// "08000600" is height 800 and width 600. Ten digits split five and five, so "0080000600" gives
// the same; an odd number of digits keeps four for the height and leaves the rest to the width.
bool LabelSize(PreviewState& p, const RawCommand&, std::string_view digits) {
    if (digits.size() < 8 || !AllDigits(digits))
        return false;
    // Height then width, four digits each; longer numbers split the text in halves.
    const std::size_t half = digits.size() == 8 || digits.size() % 2 != 0
                                 ? std::min<std::size_t>(4, digits.size())
                                 : digits.size() / 2;
    // With at most 20 digits neither part is longer than 15, which fits 64 bits.
    const bool readable = digits.size() <= 20;
    const std::int64_t height = readable ? DigitsAt(digits, 0, half) : -1;
    const std::int64_t width = readable ? DigitsAt(digits, half, digits.size() - half) : -1;
    // The command is noted and counts as handled, and the size set before stays in force.
    if (height < 0 || width < 0) {
        p.Note(
            Message("Q615", {{"command", std::string(code::kLabelSize) + Readable(digits, 20)}}));
        return true;
    }
    p.sizeHeight = height;
    p.sizeWidth = width;
    return true;
}

// Without the leading "H" the command is refused. Once that is read, a missing number is reported
// through Unknown instead.
bool BaseReference(PreviewState& p, const RawCommand& command, std::string_view params) {
    // "H" nnnn "V" nnnn
    if (params.substr(0, code::kHorizontal.size()) != code::kHorizontal)
        return false;
    std::size_t pos = code::kHorizontal.size();
    const auto h = NumberAt(params, pos);
    std::optional<std::int64_t> v;
    if (params.substr(pos, code::kVertical.size()) == code::kVertical) {
        pos += code::kVertical.size();
        v = NumberAt(params, pos);
    }
    if (!h || !v) {
        p.Unknown(command.body);
        return true;
    }
    // Stored counting from 0: "H0101V0051" sets 100 and 50. Both numbers have been read by now, so
    // the base never changes by half.
    p.baseX = std::clamp<std::int64_t>(*h - 1, -kMaxPreviewDots, kMaxPreviewDots);
    p.baseY = std::clamp<std::int64_t>(*v - 1, -kMaxPreviewDots, kMaxPreviewDots);
    return true;
}

// The base is added at once, so a later base reference does not move a position already set. With
// baseX 100, position 51 gives 150.
bool Horizontal(PreviewState& p, const RawCommand&, std::string_view params) {
    const auto dot = PositionDot(params);
    if (!dot)
        return false;
    p.at.x = p.baseX + *dot;
    return true;
}

// As Horizontal, for the other axis: each sets its own coordinate and leaves the other as it was.
bool Vertical(PreviewState& p, const RawCommand&, std::string_view params) {
    const auto dot = PositionDot(params);
    if (!dot)
        return false;
    p.at.y = p.baseY + *dot;
    return true;
}

// A number outside 0 to 3 falls back to direction 0 with a note, while text that is no number is
// refused and keeps the old direction.
bool Direction(PreviewState& p, const RawCommand&, std::string_view params) {
    const auto d = WholeNumber(params);
    if (!d)
        return false;
    if (*d >= 0 && *d <= 3) {
        p.at.direction = static_cast<int>(*d);
    } else {
        p.at.direction = 0;
        p.Note(Message("Q616", {{"direction", *d}}));
    }
    return true;
}

// Exactly four digits: "0203" is 2 across and 3 down. Each part is forced into 1 to 12, so "0015"
// gives 1 and 12.
bool Magnification(PreviewState& p, const RawCommand&, std::string_view params) {
    // hh vv
    if (params.size() != 4 || !AllDigits(params))
        return false;
    p.magH = Clamp(DigitsAt(params, 0, 2), 1, 12);
    p.magV = Clamp(DigitsAt(params, 2, 2), 1, 12);
    return true;
}

// Zero is a valid pitch; a negative one is refused, and a large one is capped instead.
bool Pitch(PreviewState& p, const RawCommand&, std::string_view params) {
    const auto pitch = WholeNumber(params);
    if (!pitch || *pitch < 0)
        return false;
    p.pitch = Clamp(*pitch, 0, kMaxPreviewDots);
    return true;
}

// Only checks that the parameter is a number starting with a digit; no state changes, so the
// preview looks the same either way.
bool ZeroSlash(PreviewState&, const RawCommand&, std::string_view params) {
    return !params.empty() && IsDigit(params[0]) && WholeNumber(params).has_value();
}

// Takes whatever parameters come, so that a setting with no effect on the picture still counts as
// handled.
bool PrinterSetting(PreviewState&, const RawCommand&, std::string_view) {
    return true;
}

bool RfidTag(PreviewState& p, const RawCommand&, std::string_view params) {
    // Only the EPC is shown: the other elements may hold access codes.
    const RfidWriteShown shown = ShownOfRfidWrite(params);
    const std::string epc = shown.epc ? p.Shown(*shown.epc) : Message("rfid-no-epc").Text();
    // If elements were held back, the note gives their number but not their content. The EPC text
    // is a fixed message when the command writes none.
    if (shown.masked > 0)
        p.Note(Message("Q618", {{"epc", epc}, {"count", shown.masked}}));
    else
        p.Note(Message("Q617", {{"epc", epc}}));
    return true;
}

}  // namespace draw

}  // namespace quern
