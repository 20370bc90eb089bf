/*
 * Cuts a byte stream that arrives in arbitrary pieces into ESC-led commands and hands each to a
 * callback. Feed appends to one buffer and Next consumes it from pos_ a step at a time, asking
 * CommandEnd where the current command stops; an incomplete command stays buffered until more
 * bytes come. Finish runs the same steps with atEnd set, so what was waiting is delivered as it
 * stands. The body passed to onCommand_ is a view into the buffer, which Compact or Finish changes
 * afterwards, so a callback that keeps it must copy it.
 */
#include "interpreter/command_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "commands/codes.h"

namespace quern {

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of n digits at text[pos], or -1 when one of them is no digit.
std::int64_t Digits(std::string_view text, std::size_t pos, std::size_t n) {
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsDigit(text[pos + i]))
            return -1;
        v = v * 10 + (text[pos + i] - '0');
    }
    return v;
}

}  // namespace

bool OpensLabelFrame(std::string_view body) {
    // A letter or digit right after the code means a different, longer command. The cast is needed
    // because isalnum is undefined for negative char values.
    return body.substr(0, code::kLabelStart.size()) == code::kLabelStart &&
           (body.size() == code::kLabelStart.size() ||
            !std::isalnum(static_cast<unsigned char>(body[code::kLabelStart.size()])));
}

CommandReader::CommandReader(CommandFn onCommand, StrayFn onStray)
    : onCommand_(std::move(onCommand)), onStray_(std::move(onStray)) {}

void CommandReader::Feed(std::string_view bytes) {
    buffer_.append(bytes);
    while (Next(false)) {
    }
    Compact();
}

void CommandReader::Finish() {
    while (Next(true)) {
    }
    // Counting the discarded bytes keeps later command offsets relative to the whole stream.
    dropped_ += buffer_.size();
    buffer_.clear();
    pos_ = 0;
    noEscBefore_ = 0;
}

void CommandReader::Compact() {
    if (pos_ == 0)
        return;
    buffer_.erase(0, pos_);
    dropped_ += pos_;
    // This index moves with the buffer: with 100 bytes erased, 500 becomes 400.
    noEscBefore_ = noEscBefore_ > pos_ ? noEscBefore_ - pos_ : 0;
    pos_ = 0;
}

std::size_t CommandReader::CommandEnd(std::size_t body, bool atEnd, bool& cut) {
    const std::string_view b(buffer_);
    const std::size_t size = b.size();
    const std::size_t have = size - body;
    auto counted = [&](std::size_t dataStart, std::uint64_t count) -> std::size_t {
        if (count > kMaxCommand) {
            // Keep the header only and pass over the data as it comes.
            cut = true;
            // Next discards these bytes across as many Feed calls as it takes, so they are neither
            // buffered nor searched for ESC.
            skip_ = count;
            return dataStart;
        }
        const std::size_t end = dataStart + static_cast<std::size_t>(count);
        if (end <= size)
            return end;
        if (!atEnd)
            return npos;
        cut = true;
        return size;
    };
    auto toNextEsc = [&]() -> std::size_t {
        // Resumes where the last failed search stopped, so a long command arriving in small pieces
        // is not rescanned each time.
        const std::size_t from = std::max(body, noEscBefore_);
        const void* esc = std::memchr(b.data() + from, code::kEsc, size - from);
        if (esc != nullptr)
            return static_cast<std::size_t>(static_cast<const char*>(esc) - b.data());
        noEscBefore_ = size;
        if (atEnd)
            return size;
        if (have >= kMaxCommand) {
            cut = true;
            skipToEsc_ = true;
            return body + kMaxCommand;
        }
        return npos;
    };

    // A code that has only partly arrived does not match; it falls through to toNextEsc, which
    // waits, and is compared again on the next Feed.
    auto begins = [&](std::string_view code) { return b.substr(body, code.size()) == code; };

    // Graphic: the code, bytes per row (3 digits), bands of 8 rows (3 digits), then the data.
    if (begins(code::kGraphic)) {
        const std::size_t params = body + code::kGraphic.size();
        if (size - params < 6)
            return atEnd ? size : npos;
        const std::int64_t across = Digits(b, params, 3), bands = Digits(b, params + 3, 3);
        if (across < 0 || bands < 0)
            return toNextEsc();
        // Digits 010 and 003 give 10 * 3 * 8 = 240 data bytes, in which an ESC is plain data.
        return counted(params + 6, static_cast<std::uint64_t>(across * bands * 8));
    }
    // Two-dimensional code data: the code, a count, ",", the data; without count and comma
    // the data runs to the next ESC.
    if (begins(code::kTwoDimensionalData)) {
        const std::size_t params = body + code::kTwoDimensionalData.size();
        std::size_t i = params;
        std::uint64_t count = 0;
        // Twelve digits at most keep the count from overflowing; a thirteenth stands where the
        // comma should be, so the command then runs to the next ESC.
        while (i < size && i - params < 12 && IsDigit(b[i]))
            count = count * 10 + static_cast<std::uint64_t>(b[i++] - '0');
        // More digits or the comma may still come.
        if (i == size && !atEnd)
            return npos;
        if (i < size && b[i] == ',' && i > params)
            return counted(i + 1, count);
        return toNextEsc();
    }
    // PDF417: the code, nine parameter digits, a four-digit count and the data; a command
    // that carries no count ends at the next ESC.
    if (begins(code::kPdf417)) {
        const std::size_t params = body + code::kPdf417.size();
        if (size - params < 13)
            return atEnd ? toNextEsc() : npos;
        const std::int64_t count = Digits(b, params + 9, 4);
        if (count < 0)
            return toNextEsc();
        return counted(params + 13, static_cast<std::uint64_t>(count));
    }
    return toNextEsc();
}

bool CommandReader::Next(bool atEnd) {
    const std::size_t size = buffer_.size();
    if (skip_ > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size - pos_));
        skip_ -= n;
        pos_ += n;
        return skip_ == 0 && pos_ < size;
    }
    if (pos_ >= size)
        return false;
    if (skipToEsc_ || buffer_[pos_] != code::kEsc) {
        const void* esc = std::memchr(buffer_.data() + pos_, code::kEsc, size - pos_);
        const std::size_t end =
            esc != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(esc) - buffer_.data())
                : size;
        // The tail of an overlong command was already reported as cut, so it is not counted as
        // stray.
        if (!skipToEsc_)
            onStray_(end - pos_);
        if (esc != nullptr)
            skipToEsc_ = false;
        pos_ = end;
        return esc != nullptr;
    }
    if (pos_ + 1 >= size) {
        if (!atEnd)
            return false;
        // A lone ESC closing the stream still yields a command, with an empty body.
        onCommand_(RawCommand{std::string_view(), false, dropped_ + pos_});
        pos_ = size;
        return false;
    }
    const std::size_t body = pos_ + 1;
    bool cut = false;
    const std::size_t end = CommandEnd(body, atEnd, cut);
    if (end == npos)
        return false;
    onCommand_(
        RawCommand{std::string_view(buffer_).substr(body, end - body), cut, dropped_ + pos_});
    pos_ = end;
    return true;
}

}  // namespace quern
