// A job's command stream as readable text, one line a command: what it does and where,
// positions in dots and millimetres, the data of symbols and texts, graphics summarised.
// RFID writes show their EPC only; every other element of a tag write (access and kill codes),
// and whatever may be the rest of its data, is masked (RfidSecrets). Two jobs can be compared
// with diff.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command_reader.h"
#include "interpreter/rfid_secrets.h"
#include "platform/text/codepage.h"

namespace quern {

class JobDump {
  public:
    // `labelsAreRecords`: each label is the record of the same number in the data file.
    JobDump(std::ostream& out, double dotsPerMm, CodePage codePage, bool labelsAreRecords);
    JobDump(const JobDump&) = delete;
    JobDump& operator=(const JobDump&) = delete;

    void Feed(std::string_view bytes);
    void Finish();

  private:
    void Command(const RawCommand& command);
    // What the command does, in words; RAW is how the line begins when the command is shown
    // as it is. The steps try the command's families in turn.
    std::string Describe(std::string_view body);
    std::optional<std::string> DescribeGraphicOrFrame(std::string_view b,
                                                      const std::string& raw) const;
    std::optional<std::string> DescribeSymbol(std::string_view b, const std::string& raw);
    std::optional<std::string> DescribeTextOrArea(std::string_view b, const std::string& raw) const;
    std::optional<std::string> DescribePrinterBarcode(std::string_view b) const;
    std::string DescribeSetting(std::string_view b, const std::string& raw) const;
    // A tag write, or a command that may hold its codes, as far as it may be shown.
    std::string Masked(std::string_view body, RfidExposure exposure) const;
    std::string Dots(std::int64_t dots) const;
    std::string Text(std::string_view bytes) const;
    void EndFrame();

    std::ostream& out_;
    double dotsPerMm_;
    CodePage codePage_;
    bool labelsAreRecords_;
    CommandReader reader_;
    RfidSecrets rfidSecrets_;
    std::int64_t labels_ = 0;
    bool inFrame_ = false;
    bool frameIsLabel_ = false;
    char pending2d_ = 0;  // 'Q' or 'M' after QR Code or MicroPDF417 settings
    std::vector<std::string> frame_;
};

}  // namespace quern
