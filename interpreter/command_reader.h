// Splits a command stream into commands as the bytes arrive, in pieces of any size. A
// command is ESC, its code and its parameters, which end where the next ESC begins, except
// where a count says how many bytes follow (graphic data, the data of two-dimensional
// codes), since such data may hold ESC bytes of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quern {

struct RawCommand {
    // The bytes after ESC: code, parameters and any counted data.
    std::string_view body;
    // Counted data that the stream ended short of, or that was too long to keep; `body` then
    // holds what could be kept.
    bool cut = false;
    // Where its ESC stands in the stream, counted from the first byte fed.
    std::uint64_t offset = 0;
};

// ESC "A" alone or before a byte that is no letter or digit opens a label or a settings block;
// "A1", "AR", ... are settings.
bool OpensLabelFrame(std::string_view body);

class CommandReader {
  public:
    // The longest command kept whole; the rest of a longer one is passed over.
    static constexpr std::size_t kMaxCommand = std::size_t{16} << 20;

    using CommandFn = std::function<void(const RawCommand&)>;
    // Called with the number of bytes found between commands.
    using StrayFn = std::function<void(std::size_t count)>;

    CommandReader(CommandFn onCommand, StrayFn onStray);

    void Feed(std::string_view bytes);
    // The end of the stream: what is left is taken as it stands.
    void Finish();

  private:
    // Handles the next command or stray bytes; false when more bytes are needed.
    bool Next(bool atEnd);
    // The end of the command whose body starts at `body`, or npos when more bytes are needed.
    // A count larger than kMaxCommand sets skip_.
    std::size_t CommandEnd(std::size_t body, bool atEnd, bool& cut);
    void Compact();

    CommandFn onCommand_;
    StrayFn onStray_;
    std::string buffer_;
    std::size_t pos_ = 0;
    // Where the search for the ESC that ends a waiting command goes on from.
    std::size_t noEscBefore_ = 0;
    // Bytes still to pass over: the rest of a command too long to keep.
    std::uint64_t skip_ = 0;
    // Passing over the rest of a too long command up to the next ESC.
    bool skipToEsc_ = false;
    // Bytes of the stream dropped from the front of buffer_.
    std::uint64_t dropped_ = 0;
};

}  // namespace quern
