// What the items of a value template read beyond the bytes of a record: its fields by name (a
// header line's names, or the values of a JSON object), its place in the run and the run's
// clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

// The names of a header line, in the order of its fields.
class FieldNames {
  public:
    FieldNames() = default;
    explicit FieldNames(std::vector<std::string> names) : names_(std::move(names)) {}
    // The 0-based field number of NAME (the first field of that name), or none.
    std::optional<std::size_t> Find(std::string_view name) const;

  private:
    std::vector<std::string> names_;
};

// A record whose fields have names: the values of a JSON object, a nested value under its
// dotted path ("ship.city", "lines.0.sku"), each as the text it prints as.
class NamedRecord {
  public:
    void Clear();
    // TOP: a member of the object itself, not of an object or array inside it.
    void Add(std::string_view name, std::string_view value, bool top);
    // The value of NAME, or none when the record has no such value.
    std::optional<std::string_view> Find(std::string_view name) const;
    // The value of the NUMBER-th (1-based) member of the object itself that is no object or
    // array, or none.
    std::optional<std::string_view> Numbered(std::int64_t number) const;
    // Whether any value holds the byte.
    bool Holds(char byte) const;
    // The bytes its names and values take.
    std::size_t Bytes() const { return text_.size(); }

  private:
    struct Entry {
        std::size_t nameAt, nameSize, valueAt, valueSize;
        bool top;
    };
    std::string text_;  // names and values, one after the other
    std::vector<Entry> entries_;
};

// What the one scan of a line that finds its end saw of its bytes. A false says nothing:
// the line was not scanned, or it holds such a byte. One byte, written and read whole.
struct RecordScan {
    bool noEscape : 1 = false;     // the line holds no ESC byte
    bool code128Text : 1 = false;  // every byte of it is Code 128 text (IsCode128Text)
};

struct RecordItems {
    std::int64_t index = 0;  // the record's 0-based place among the data file's records
    std::int64_t line = 0;   // its line in the data file (1-based)
    // The run's start time, broken down; none: the clock is read when a value needs it.
    const std::tm* now = nullptr;
    // Delimited records: the header line's names; none without a header line.
    const FieldNames* header = nullptr;
    // The record's named values (JSON Lines data); none for records of text.
    const NamedRecord* named = nullptr;
    // What the reader saw of the record's bytes (records of text only).
    RecordScan scan;
};

}  // namespace quern
