#include "objects/label_program.h"

#include <algorithm>
#include <cstring>

#include "fields/code128.h"
#include "fields/numtext.h"

namespace quern {

void OutputBlock::Grow(std::size_t n) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0)
        std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

namespace {

// Constant bytes are copied in blocks of this size: constants_ has this many bytes after the
// last of them, and a label's room as many after its last byte.
constexpr std::size_t kBlock = 16;

inline void CopyBlocks(char* to, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; i += kBlock)
        std::memcpy(to + i, from + i, kBlock);
}

// Copies N bytes from FROM to TO. Up to 32 bytes, the usual field, as two loads that may
// overlap, read and written within the N bytes.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n > 16 && n <= 32) {
        char head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else {
        std::memcpy(to, from, n);
    }
}

// Trim(field).empty(), most often known from the first byte.
inline bool IsBlankText(std::string_view field) {
    for (const char c : field) {
        if (!IsBlankOrControl(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view field, FixedFieldTrim trim) {
    switch (trim) {
        case FixedFieldTrim::kBoth:
            return Trim(field);
        case FixedFieldTrim::kLeft:
            return TrimLeft(field);
        case FixedFieldTrim::kRight:
            return TrimRight(field);
        case FixedFieldTrim::kNone:
            break;
    }
    return field;
}

// Where a field step's columns end: a record shorter than that is refused, so that the
// field is always whole. A field to the end of the record needs its first byte.
std::int64_t ColumnsReach(const ValueTemplate::Columns& columns) {
    if (columns.length > INT64_MAX - columns.begin)
        return columns.begin + 1;
    return std::max(columns.begin + columns.length, columns.begin + 1);
}

}  // namespace

LabelProgram::LabelProgram() : constants_(kBlock, '\0'), perLabel_(kBlock) {}

void LabelProgram::AddConstant(std::string_view bytes) {
    constants_.resize(constants_.size() - kBlock);
    constants_ += bytes;
    constants_.append(kBlock, '\0');
    constantBytes_ += bytes.size();
}

bool LabelProgram::AddStep(Step step, std::string_view head,
                           const ValueTemplate::Columns& columns) {
    if (columns.begin < 0 || columns.length < 0)
        return false;
    AddConstant(head);
    step.offset = pending_;
    step.length = static_cast<std::uint32_t>(constants_.size() - kBlock - pending_);
    step.headLength = static_cast<std::uint32_t>(head.size());
    // A record reaches the end of every field of a length (reach_).
    step.toEnd = columns.length > INT64_MAX - columns.begin;
    step.begin = static_cast<std::size_t>(columns.begin);
    step.fieldLength = step.toEnd ? 0 : static_cast<std::size_t>(columns.length);
    steps_.push_back(step);
    pending_ = static_cast<std::uint32_t>(constants_.size() - kBlock);
    reach_ = std::max(reach_, ColumnsReach(columns));
    return true;
}

bool LabelProgram::AddText(std::string_view head, const ValueTemplate::Columns& columns,
                           Trimming trim, bool blankOmits) {
    perRecordByte_ += 1;
    return AddStep(Step{Kind::kText, trim, blankOmits}, head, columns);
}

bool LabelProgram::AddCode128(std::string_view head, const ValueTemplate::Columns& columns,
                              Trimming trim) {
    perRecordByte_ += Code128SubsetsBound(1) - Code128SubsetsBound(0);
    perLabel_ += Code128SubsetsBound(0);
    return AddStep(Step{Kind::kCode128, trim, true}, head, columns);
}

bool LabelProgram::Append(std::string_view record, RecordScan scan, OutputBlock& out) const {
    // Every field is a part of the record: a record without ESC bytes gives values without
    // them, and one of Code 128 text alone gives values Code 128 can carry.
    if (!scan.noEscape || static_cast<std::int64_t>(record.size()) < reach_)
        return false;
    char* p = out.Room(constantBytes_ + perRecordByte_ * record.size() + perLabel_);
    const char* const constants = constants_.data();
    for (const Step& step : steps_) {
        CopyBlocks(p, constants + step.offset, step.length);
        p += step.length;
        std::string_view field(record.data() + step.begin,
                               step.toEnd ? record.size() - step.begin : step.fieldLength);
        if (step.trim != Trimming::kNone)
            field = Trimmed(field, step.trim);
        if (step.blankOmits && IsBlankText(field)) {
            p -= step.headLength;
            continue;
        }
        if (step.kind == Kind::kText) {
            CopyBytes(p, field.data(), field.size());
            p += field.size();
        } else {
            // One character, and a value Code 128 cannot carry (the symbol is left off), the
            // general way.
            if (field.size() < 2 || (!scan.code128Text && !IsCode128Text(field)))
                return false;
            p = WriteCode128Subsets(p, field);
        }
    }
    const std::size_t trailing = constants_.size() - kBlock - pending_;
    CopyBlocks(p, constants + pending_, trailing);
    out.Commit(p + trailing);
    return true;
}

}  // namespace quern
