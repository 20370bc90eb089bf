// What the label objects know of the layout they belong to: its resolution, sizes and record
// format, its code page, and where its files are looked up. The label layout is one; objects
// see it through this alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace quern {

class CodePage;

class LayoutFacts {
  public:
    virtual ~LayoutFacts() = default;

    virtual const CodePage& Code() const = 0;
    // Looks a file name of the layout up where it has always been looked for (relative to
    // `folder`, "" for the current folder) and then in the layout file's folder.
    virtual FileLookup FindFile(const std::string& name, const std::string& where = "") const = 0;
    // Raises when the file `input`, which the layout reads, is the job's output or the
    // report: writing them would destroy it.
    virtual void RefuseOutputs(const std::string& input) const = 0;
    // Where a copy of every picture the host draws goes; empty: nowhere.
    virtual const std::string& PictureFolder() const = 0;
    // The program's folder, where bare data file names have always been looked up.
    virtual const std::string& ProgramFolder() const = 0;

    // Whole dots for a length or vertical position in millimetres (halves away from zero).
    std::int32_t Dots(double mm) const;
    // Rounds a length in dots (halves away from zero); a length beyond kMaxDots either way
    // cannot be printed and stops the job, `mm` in the message. Sums and differences of a few
    // such lengths stay far inside 32 bits.
    static std::int32_t RoundDots(long double dots, double mm);
    static constexpr std::int32_t kMaxDots = 1000000;
    bool IsFixedLength() const { return recordFormat == "FixedLength"; }

    double labelWidthMm = 0.0;
    double dotsPerMm = 0.0;
    std::int32_t horizontalOffsetDots = 0;
    std::string recordFormat;
    char delimiter = 0;
    // Delimited records split only at the delimiter, not at blanks too.
    bool strictDelimiter = false;
};

}  // namespace quern
