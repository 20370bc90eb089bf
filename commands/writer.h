// The writing side of the printer's command language: every helper that appends command
// bytes to a job buffer. Command codes are named in commands/codes.h; object kinds append their
// own parameters after these helpers, through the same names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/codes.h"
#include "platform/images/bitmap.h"

namespace quern {

// ESC and the command code.
inline void AppendCommand(std::string& out, std::string_view code) {
    out += code::kEsc;
    out += code;
}

// A number in a field of exactly `digits` digits, zeros in front, as the printer reads it. A
// value below zero or with more digits than the field holds would be read as other commands
// or other data: it stops the job, with `what` (the command and field) in the message.
void AppendFixedWidth(std::string& out, std::int64_t value, int digits, std::string_view what);
std::string FixedWidthText(std::int64_t value, int digits, std::string_view what);

// ESC "%" and the direction code in plain decimal.
void AppendDirection(std::string& out, std::int32_t code);
// ESC "H" and ESC "V", each position in four digits.
void AppendPosition(std::string& out, std::int64_t h, std::int64_t v);
// ESC "P" and the character pitch in two digits.
void AppendPitch(std::string& out, std::int32_t pitch);
// ESC "A" <code> <value> ESC "Z": one command framed as a settings block of its own.
void AppendFramed(std::string& out, std::string_view code, std::string_view value);

// Raises, as AppendGraphicPlacement would, when an image of that size does not fit the
// graphic command's size fields; nothing needs to be drawn to know.
void CheckGraphicSize(std::int32_t width, std::int32_t height);

// The graphic placement sequence: ESC "%" r, ESC "H" h, ESC "V" v (four digits),
// ESC "GB" with bytes per row and bands of eight rows (three digits each), then the
// graphic data. h and v are the values sent (the caller's dot positions plus 1).
void AppendGraphicPlacement(std::string& out, std::int32_t rotation, std::int32_t h, std::int32_t v,
                            const MonoBitmap& image);

// How the labels of a job are cut, from the layout's [Printer] section.
struct CutSettings {
    std::int32_t cutter = 0;  // 0: no cutter; -1: cut after the last label; n: every n labels
    std::int32_t cutMode = 0;
};

// The end of one label: the cut settings, the quantity and ESC "Z". `index` counts the labels
// of the job from 0; `last` tells the job's last label.
void AppendLabelTail(std::string& out, const CutSettings& cut, std::int64_t index, bool last,
                     std::int32_t quantity);

// The label tail of a job, made once for each small quantity where the cut settings make it
// the same on every label, and appended as a whole from then on.
class LabelTail {
  public:
    explicit LabelTail(const CutSettings& cut);
    // What AppendLabelTail(out, cut, index, last, quantity) appends.
    void Append(std::string& out, std::int64_t index, bool last, std::int32_t quantity);
    // The tail of every label of QUANTITY, when it is kept (made on first use); none when it
    // depends on the label's place in the job or the quantity is not a small one.
    const std::string* Kept(std::int32_t quantity) {
        if (same_ && quantity >= 0 && quantity < kKept) [[likely]] {
            const std::string& tail = byQuantity_[static_cast<std::size_t>(quantity)];
            if (!tail.empty())
                return &tail;
        }
        return MakeKept(quantity);
    }

  private:
    const std::string* MakeKept(std::int32_t quantity);

    static constexpr std::int32_t kKept = 100;  // quantities 0 to kKept - 1 are kept
    CutSettings cut_;
    bool same_;  // the tail depends on the quantity alone
    std::array<std::string, kKept> byQuantity_;
};

// The ten zero bytes that open a job and separate its header from the first label.
void AppendJobGap(std::string& out);
// The job end that clears the printer's memory: 100 zero bytes, then ESC "A" ESC "*" ESC "Z".
void AppendClearMemory(std::string& out);

}  // namespace quern
