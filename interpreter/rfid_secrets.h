// An RFID tag write carries the tag's access and kill codes. Every output that shows a job's
// commands to a reader (the listing, a drawn label's legend and notes, the check's findings
// and report, and what the virtual printer stores and serves of them) shows them by the rules
// of this file, so that no code reaches anyone but the printer.
#pragma once

#include <optional>
#include <string_view>

#include "interpreter/command_reader.h"

namespace quern {

// What a tag write's parameters ("e:z,d:" EPC, then "," further elements, ";") may show:
// the EPC, and how many other elements are masked.
struct RfidWriteShown {
    std::optional<std::string_view> epc;
    int masked = 0;
};
RfidWriteShown ShownOfRfidWrite(std::string_view params);

// How much of a command an output may show.
enum class RfidExposure {
    kWhole,    // all of it
    kEpcOnly,  // a tag write: ShownOfRfidWrite
    kNothing,  // what the command is at most, none of its bytes
};

// Follows a command stream, frames and all, and says command by command how much of each may
// be shown. An ESC inside a write's data splits it: what follows reads as further commands
// that may hold its codes. So after a write, commands show nothing of their bytes up to the
// next position command; when the write lacks its final ";" or was cut, up to the end of the
// label (or, outside a label, to the next label). In the tail of a complete write a command
// that is a code and a number only (a quantity, a cut count) is shown whole.
class RfidSecrets {
  public:
    RfidExposure Next(const RawCommand& command);

  private:
    bool tail_ = false;
    bool tailToFrameEnd_ = false;
};

}  // namespace quern
