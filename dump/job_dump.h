// A job's command stream as readable text, one line a command: what it does and where,
// positions in dots and millimetres, the data of symbols and texts, graphics summarised.
// RFID writes show their EPC only; every other element of a tag write (access and kill codes),
// and whatever may be the rest of its data, is masked (RfidSecrets). Two jobs can be compared
// with diff.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command_reader.h"
#include "interpreter/rfid_secrets.h"
#include "platform/text/codepage.h"

namespace quern {

struct DescribedRow;
enum class DumpWord : std::uint8_t;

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
    // What the command does, in words, appended to OUT: the first row of the table of
    // described commands whose code begins it, tried in the table's order.
    void Describe(std::string_view body, std::string& out);
    void DescribeRow(const DescribedRow& row, std::string_view b, std::string& out);
    bool DescribeSymbolRow(const DescribedRow& row, std::string_view b, std::string& out);
    bool DescribeTextRow(const DescribedRow& row, std::string_view b, std::string& out);
    void DescribeGraphic(std::string_view b, std::string& out);
    bool DescribePrinterBarcode(std::string_view b, std::string& out) const;
    // A tag write, or a command that may hold its codes, as far as it may be shown.
    std::string Masked(std::string_view body, RfidExposure exposure) const;
    std::string Dots(std::int64_t dots) const;
    // A word of the dump, its parts in braces filled in, appended to OUT or as a text.
    using WordPart = std::pair<std::string_view, std::string_view>;
    void Put(std::string& out, DumpWord word, std::initializer_list<WordPart> parts = {}) const;
    std::string Said(DumpWord word, std::initializer_list<WordPart> parts = {}) const;
    std::string Text(std::string_view bytes) const;
    void AddLine(std::string_view line);
    void EndFrame();

    std::ostream& out_;
    std::vector<std::string> words_;  // by DumpWord, in the process's language
    double dotsPerMm_;
    CodePage codePage_;
    bool labelsAreRecords_;
    CommandReader reader_;
    RfidSecrets rfidSecrets_;
    std::int64_t labels_ = 0;
    bool inFrame_ = false;
    bool frameIsLabel_ = false;
    char pending2d_ = 0;  // 'Q' or 'M' after QR Code or MicroPDF417 settings
    std::string frame_;   // the lines of the frame so far
    std::string block_;   // the frame as written
    struct RecentGraphic {
        std::string parameters;  // what follows the command's code
        std::string line;
        std::uint64_t lastUse = 0;  // graphicsSeen_ when last shown
    };
    std::array<RecentGraphic, 4> recentGraphics_;
    std::uint64_t graphicsSeen_ = 0;
};

}  // namespace quern
