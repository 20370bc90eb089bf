// The records of a job as the run takes them: lines of text (a header line that names the
// fields, when there is one) or JSON Lines, only those of the chosen lines, the job's labels
// as many times over as asked, each with what its template items read (names, place, clock).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/record_items.h"
#include "records/record_reader.h"

namespace quern {

class LabelLayout;

enum class DataFormat {
    kText,       // one record a line, as the layout's Format says
    kJsonLines,  // one JSON object a line
};

// Lines FIRST to LAST of the data file (1-based, both included).
struct LineRange {
    std::int64_t first = 1;
    std::int64_t last = INT64_MAX;
};

// The most copies of a job.
inline constexpr std::int64_t kMaxCopies = 100000;

struct RecordOptions {
    std::optional<DataFormat> format;  // none: JSON Lines for a name ending in ".jsonl"
    bool header = false;               // the first line names the fields (or HeaderLine=1)
    std::vector<LineRange> lines;      // empty: every line
    std::int64_t copies = 1;           // the job's labels this many times over
    std::optional<std::tm> now;        // the clock of the run; none: the time it starts
};

// --records LIST: "120-180,200,250-"; none when it is not such a list.
std::optional<std::vector<LineRange>> ParseLineRanges(std::string_view text);
// --now YYYY-MM-DDTHH:MM:SS (a valid time of day and date); none otherwise.
std::optional<std::tm> ParseClock(std::string_view text);
// The format of data file FILENAME when OPTIONS do not say it.
DataFormat DataFormatOf(const RecordOptions& options, const std::string& fileName);

class RecordSource {
  public:
    // The records of FILENAME (or of SPOOL, as for RecordReader) for a job of LAYOUT, with the
    // clock NOW. A JSON Lines job with a fixed-length layout is refused.
    RecordSource(const std::string& fileName, int spool, const LabelLayout& layout,
                 const RecordOptions& options, const std::tm& now);
    ~RecordSource();
    RecordSource(const RecordSource&) = delete;
    RecordSource& operator=(const RecordSource&) = delete;

    // The next record that makes labels; false at the end. A JSON line that is no object
    // stops the job.
    bool Next() {
        // The usual record: the next line of the data, nothing read ahead.
        if (plain_ && !ahead_ && reader_->Next(record_)) [[likely]] {
            items_.scan = reader_->Scan();
            items_.line = reader_->LineNumber();
            items_.index = items_.line - 1;
            return true;
        }
        return NextChosen();
    }
    // The record Next gave (its line as read), valid until the next Next or HasMore.
    std::string_view Record() const { return record_; }
    std::int64_t LineNumber() const { return items_.line; }
    const RecordItems& Items() const { return items_; }
    // Whether another record makes labels after the one Next gave.
    bool HasMore() {
        if (plain_ && !ahead_ && reader_->HasMore()) [[likely]]
            return true;
        return HasMoreChosen();
    }
    // Bytes of the data file taken so far in this pass over it.
    std::uint64_t BytesTaken() const { return reader_->BytesTaken(); }

  private:
    class JsonReader;
    // The next line chosen (the header line aside) of this pass; false at its end.
    bool ReadChosen(std::string_view& record, std::int64_t& line);
    bool Chosen(std::int64_t line) const;
    bool HasMoreChosen();
    bool NextChosen();

    std::string fileName_;
    int spool_;
    const LabelLayout& layout_;
    RecordOptions options_;
    std::tm now_;
    bool json_ = false;
    bool header_ = false;
    // Every line of the data is a record as it is read: no header line, no JSON, every line
    // chosen.
    bool plain_ = false;
    std::int64_t lastChosen_ = INT64_MAX;  // no line after it is chosen
    std::optional<RecordReader> reader_;
    std::int64_t pass_ = 0;
    std::string_view record_;
    // A record read ahead to tell whether one follows, kept as a copy.
    bool ahead_ = false;
    std::string aheadText_;
    std::int64_t aheadLine_ = 0;
    RecordScan aheadScan_;
    std::string current_;
    FieldNames names_;
    NamedRecord named_;
    RecordItems items_;
    std::unique_ptr<JsonReader> jsonReader_;
};

}  // namespace quern
