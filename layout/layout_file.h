// The layout file: an INI-style file read once into memory, answering typed look-ups of a key
// in a section with the caller's default (the LayoutReader of objects/section_reader.h). It never
// writes; the only content it refuses is a 0x00 byte, which no layout holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "objects/section_reader.h"

namespace quern {

class LayoutFile : public LayoutReader {
  public:
    // Loads the file; a missing file gives a reader without sections.
    explicit LayoutFile(std::string fileName);
    // A reader over layout text already in memory; the name is used in messages only.
    LayoutFile(std::string fileName, std::string_view text);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const override;
    std::vector<std::string> ReadSection(std::string_view section) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValues(std::string_view section) const override;
    void Reload() override;
    bool ValueExists(std::string_view section, std::string_view key) const override;

    // Parses layout text as if read from the file (tests and in-memory layouts).
    void LoadFromText(std::string_view text);

  private:
    // A key's case-folded name and the index of its first line in the section.
    struct KeyPlace {
        std::string foldedKey;
        std::size_t line;
    };
    struct Section {
        std::string name;
        std::vector<std::string> lines;
        // The keys of a name's first section, each once; a later section of a taken name
        // answers no look-up and keeps these empty.
        std::vector<KeyPlace> keys;
        // Folded key -> index into keys, built only for sections too long to scan.
        std::unordered_map<std::string, std::size_t> keyIndex;
    };
    void BuildIndex();
    const Section* FindSection(std::string_view name) const;
    const std::string* FindLine(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_;  // in file order
    // Case-folded section name -> its first section.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
};

// Splits text into lines at CR LF, lone CR and lone LF; a break at the very end adds no line.
// Calls fn(line, 1-based line number) for each.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    std::size_t pos = 0, number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        fn(text.substr(pos, end - pos), ++number);
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        pos = end + 1;
    }
}

// Drops a UTF-8 byte-order mark at the very start of a text.
std::string_view SkipByteOrderMark(std::string_view text);

}  // namespace quern
