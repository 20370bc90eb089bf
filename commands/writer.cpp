/*
 * Builds the printer's command bytes by appending to the caller's string. Helpers write ESC and a
 * code, then the parameters, and fixed-width numbers pass one range check that throws rather than
 * let a value overflow its field. AppendLabelTail picks the end of a label from the cutter and the
 * cut mode, and LabelTail keeps finished tails by quantity where the label's place in the job
 * makes no difference. Since commands go straight into the string, a throw midway through a
 * sequence leaves the earlier commands in it.
 */
#include "commands/writer.h"

#include "fields/numtext.h"
#include "platform/error.h"
#include "raster/graphicdata.h"

namespace quern {

void AppendFixedWidth(std::string& out, std::int64_t value, int digits, std::string_view what) {
    std::int64_t limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    // With four digits the limit is 10000, so 9999 passes and 10000 throws with 9999 as the stated
    // maximum. The check comes before the append, so a refused value adds nothing.
    if (value < 0 || value >= limit)
        throw QuernError("Q111", {{"field", what}, {"value", value}, {"max", limit - 1}});
    AppendPadded(out, value, digits);
}

std::string FixedWidthText(std::int64_t value, int digits, std::string_view what) {
    std::string out;
    AppendFixedWidth(out, value, digits, what);
    return out;
}

void AppendDirection(std::string& out, std::int32_t code) {
    AppendCommand(out, code::kDirection);
    AppendInt(out, code);
}

void AppendPosition(std::string& out, std::int64_t h, std::int64_t v) {
    AppendCommand(out, code::kHorizontal);
    AppendFixedWidth(out, h, 4, "H");
    AppendCommand(out, code::kVertical);
    AppendFixedWidth(out, v, 4, "V");
}

void AppendPitch(std::string& out, std::int32_t pitch) {
    AppendCommand(out, code::kPitch);
    AppendFixedWidth(out, pitch, 2, "P");
}

void AppendFramed(std::string& out, std::string_view code, std::string_view value) {
    AppendCommand(out, code::kLabelStart);
    AppendCommand(out, code);
    // The value goes out as given; a caller that needs a fixed width can make it with
    // FixedWidthText first.
    out += value;
    AppendCommand(out, code::kLabelEnd);
}

void CheckGraphicSize(std::int32_t width, std::int32_t height) {
    // The text is thrown away, as only the range check matters. A width of 7999 passes, since 7999
    // / 8 is 999, while 8000 gives 1000 and throws.
    FixedWidthText(width / 8, 3, "GB xxx");
    FixedWidthText(height / 8, 3, "GB yyy");
}

void AppendGraphicPlacement(std::string& out, std::int32_t rotation, std::int32_t h, std::int32_t v,
                            const MonoBitmap& image) {
    AppendDirection(out, rotation);
    AppendPosition(out, h, v);
    AppendCommand(out, code::kGraphic);
    AppendFixedWidth(out, image.Width() / 8, 3, "GB xxx");
    AppendFixedWidth(out, image.Height() / 8, 3, "GB yyy");
    AppendGraphicData(out, image);
}

namespace {

// Cut mode 1 sends the cut count after ESC NUL; a count of 1 cuts after this label.
void AppendModeOneTail(std::string& out, const CutSettings& cut, std::int64_t index, bool last,
                       std::int32_t quantity) {
    AppendCommand(out, code::kCutSettingsAlt);
    // On the last label the quantity moves into the cut count: a quantity of 3 sends 0003 and Q1,
    // where the labels before it send 0 and Q3.
    if (cut.cutter == -1 && last) {
        AppendPadded(out, quantity, 4);
        AppendCommand(out, code::kQuantity);
        out += '1';
    } else if (cut.cutter == -1) {
        out += '0';
        AppendCommand(out, code::kQuantity);
        AppendInt(out, quantity);
    } else if (cut.cutter == 1) {
        out += "0001";
        AppendCommand(out, code::kQuantity);
        AppendInt(out, quantity);
    } else {
        // The index starts at 0, so a cut every 3 labels falls on indexes 2, 5 and 8, and on the
        // last label whatever its index.
        const bool cutHere = last || (cut.cutter != 0 && (index + 1) % cut.cutter == 0);
        AppendPadded(out, cutHere ? 1 : 0, 4);
        AppendCommand(out, code::kQuantity);
        out += '1';
    }
}

void AppendDefaultTail(std::string& out, const CutSettings& cut, bool last, std::int32_t quantity) {
    AppendCommand(out, code::kCutSettings);
    if (cut.cutter == -1) {
        if (last) {
            AppendPadded(out, quantity, 4);
        } else {
            out += '0';
        }
    } else {
        AppendPadded(out, cut.cutter, 4);
    }
    AppendCommand(out, code::kQuantity);
    AppendInt(out, quantity);
}

}  // namespace

void AppendLabelTail(std::string& out, const CutSettings& cut, std::int64_t index, bool last,
                     std::int32_t quantity) {
    if (cut.cutter == 0) {
        // Without a cutter: no cut count, whatever the cut mode.
        AppendCommand(out, code::kCutSettingsAlt);
        out += '0';
        AppendCommand(out, code::kQuantity);
        AppendInt(out, quantity);
    } else if (cut.cutMode == 1) {
        AppendModeOneTail(out, cut, index, last, quantity);
    } else {
        AppendDefaultTail(out, cut, last, quantity);
    }
    AppendCommand(out, code::kLabelEnd);
}

LabelTail::LabelTail(const CutSettings& cut)
    : cut_(cut),
      // Cutting after the last label, and cut mode 1 with a cut every n labels, tell the label
      // by its place in the job.
      same_(cut.cutter == 0 || (cut.cutter != -1 && (cut.cutMode != 1 || cut.cutter == 1))) {}

const std::string* LabelTail::MakeKept(std::int32_t quantity) {
    if (!same_ || quantity < 0 || quantity >= kKept)
        return nullptr;
    std::string& tail = byQuantity_[static_cast<std::size_t>(quantity)];
    // Every tail ends with ESC "Z", so an empty string can only mean not made yet. Index 0 and
    // last false serve for any label, because with same_ set the tail reads neither.
    if (tail.empty())
        AppendLabelTail(tail, cut_, 0, false, quantity);
    return &tail;
}

void LabelTail::Append(std::string& out, std::int64_t index, bool last, std::int32_t quantity) {
    if (const std::string* kept = Kept(quantity))
        out += *kept;
    else
        AppendLabelTail(out, cut_, index, last, quantity);
}

void AppendJobGap(std::string& out) {
    out.append(10, '\0');
}

void AppendClearMemory(std::string& out) {
    out.append(100, '\0');
    AppendCommand(out, code::kLabelStart);
    AppendCommand(out, code::kClearMemory);
    AppendCommand(out, code::kLabelEnd);
}

}  // namespace quern
