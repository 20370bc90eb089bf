// A label body made into a list of steps once, before the first label, for a layout of
// fixed-length records whose objects all allow it: constant bytes, fields of the record as
// they stand or trimmed, and Code 128 subset codes of a field. The steps run for each record
// without calls through the objects, writing straight into an output block. A record the
// steps cannot vouch for (an ESC byte, a symbol's value Code 128 cannot carry or of one
// character, a record too short for a field) is refused, and the caller builds that label
// the general way, so that every label is the same bytes either way and every error is
// raised as it always is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fields/record_items.h"
#include "fields/value_template.h"

namespace quern {

// Bytes of a job made in one block: room is made for a whole label before it is written, so
// that a step writes through a pointer.
class OutputBlock {
  public:
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    std::string_view View() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }
    // At least N bytes of room after what the block holds; the pointer is where they start.
    char* Room(std::size_t n) {
        if (capacity_ - size_ < n) [[unlikely]]
            Grow(n);
        return data_.get() + size_;
    }
    // What was written into the room ends at END.
    void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void Append(std::string_view bytes) {
        char* p = Room(bytes.size());
        // A label tail, the usual piece, as two words that may overlap.
        if (bytes.size() >= 8 && bytes.size() <= 16) {
            std::uint64_t head, tail;
            std::memcpy(&head, bytes.data(), 8);
            std::memcpy(&tail, bytes.data() + bytes.size() - 8, 8);
            std::memcpy(p, &head, 8);
            std::memcpy(p + bytes.size() - 8, &tail, 8);
        } else if (!bytes.empty()) {
            std::memcpy(p, bytes.data(), bytes.size());
        }
        size_ += bytes.size();
    }

  private:
    void Grow(std::size_t n);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class LabelProgram {
  public:
    // What a field step makes of its columns before it writes them (the value types that keep a
    // field of a fixed-length record as it stands or trim it).
    using Trimming = FixedFieldTrim;

    LabelProgram();

    // Steps, in the order of the label body.
    // Bytes sent on every label.
    void AddConstant(std::string_view bytes);
    // An object's HEAD, then the field COLUMNS of the record trimmed as TRIM says. BLANK_OMITS:
    // a blank value leaves the object (its head too) off the label; otherwise a blank value is
    // sent as it is. False for columns before the record's start or of a length below 0 (the
    // program is of no use then).
    bool AddText(std::string_view head, const ValueTemplate::Columns& columns, Trimming trim,
                 bool blankOmits);
    // An object's HEAD, then the Code 128 subset codes of the field (AppendCode128Subsets). A
    // blank value leaves the object off; a value of one character is refused. False as for
    // AddText.
    bool AddCode128(std::string_view head, const ValueTemplate::Columns& columns, Trimming trim);

    // Writes the label body of RECORD (SCAN: what the reader saw of it) at the end of OUT.
    // False, with OUT as it was, when a step cannot vouch for the record.
    bool Append(std::string_view record, RecordScan scan, OutputBlock& out) const;

  private:
    enum class Kind : std::uint8_t { kText, kCode128 };
    // Constant bytes sent before an object (the constants since the step before, always sent)
    // and the object's head: one piece of constants_, the head at its end.
    struct Step {
        Kind kind;
        Trimming trim = Trimming::kNone;
        bool blankOmits = false;
        std::uint32_t offset = 0;      // where the constant bytes start in constants_
        std::uint32_t length = 0;      // the constant bytes, the head included
        std::uint32_t headLength = 0;  // the head's
        bool toEnd = false;            // the field runs to the end of the record
        std::size_t begin = 0;         // the columns of the field
        std::size_t fieldLength = 0;   // unless it runs to the end
    };
    bool AddStep(Step step, std::string_view head, const ValueTemplate::Columns& columns);

    std::vector<Step> steps_;
    // Every step's constant bytes, and kPadding bytes after them so that they are copied in
    // whole blocks; the constants after the last step end at trailing_.
    std::string constants_;
    std::uint32_t pending_ = 0;  // where the constants not yet in a step begin
    std::size_t constantBytes_ = 0;
    // What a field byte may become at most, summed over the field steps: the room a label
    // needs is constantBytes_ + perRecordByte_ * record size + perLabel_.
    std::size_t perRecordByte_ = 0;
    std::size_t perLabel_ = 0;
    // The end of the columns the fields read: a shorter record is refused.
    std::int64_t reach_ = 0;
};

}  // namespace quern
