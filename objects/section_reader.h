// How a layout's sections are read: the typed look-ups of a layout reader (the layout file is
// one), and the keys of one section with the layout's defaults and rules, as a loader reads
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fields/value_template.h"
#include "objects/layout_facts.h"

namespace quern {

class LayoutReader {
  public:
    explicit LayoutReader(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~LayoutReader() = default;

    const std::string& FileName() const { return fileName_; }

    virtual std::string ReadString(std::string_view section, std::string_view key,
                                   std::string_view def) const = 0;
    virtual std::int32_t ReadInteger(std::string_view section, std::string_view key,
                                     std::int32_t def) const;
    virtual bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Dates and times as days since 1899-12-30 (the fraction is the time of day), from ISO 8601
    // text: "2026-12-16", "2026-12-16 08:30:00" (or with "T"), "08:30:00".
    virtual double ReadDate(std::string_view section, std::string_view key, double def) const;
    virtual double ReadDateTime(std::string_view section, std::string_view key, double def) const;
    virtual double ReadFloat(std::string_view section, std::string_view key, double def) const;
    virtual double ReadTime(std::string_view section, std::string_view key, double def) const;
    virtual std::vector<std::string> ReadSection(std::string_view section) const = 0;
    virtual std::vector<std::string> ReadSections() const = 0;
    virtual std::vector<std::string> ReadSectionValues(std::string_view section) const = 0;
    virtual void Reload() = 0;

    // Whether the key is present in the section (with any value, the empty one included).
    virtual bool ValueExists(std::string_view section, std::string_view key) const = 0;

  private:
    std::string fileName_;
};

// What a loader reads: the keys of one section, with the layout's defaults and rules.
class SectionReader {
  public:
    // capIntegers: an object section, whose integers are held to kMaxObjectInteger. A
    // printer-model section's keys go to the printer as written and are not capped.
    SectionReader(const LayoutReader& file, const LayoutFacts& layout, std::string section,
                  bool capIntegers)
        : file_(file), layout_(layout), section_(std::move(section)), capIntegers_(capIntegers) {}

    const std::string& Section() const { return section_; }
    double DotsPerMm() const;

    std::string String(std::string_view key, std::string_view def) const;
    // A text value kept to 255 bytes.
    std::string Text(std::string_view key, std::string_view def) const;
    // An integer key; in an object section a value beyond kMaxObjectInteger either way is
    // refused, the section and key in the message.
    std::int32_t Integer(std::string_view key, std::int32_t def) const;
    static constexpr std::int32_t kMaxObjectInteger = 1000000;
    double Float(std::string_view key, double def) const;
    // A length key in millimetres as whole dots, the fraction cut off (0 when absent).
    std::int32_t TruncatedDots(std::string_view key) const;
    bool Bool(std::string_view key, bool def) const;
    // Whether the section has the key at all.
    bool Has(std::string_view key) const;
    // The first byte of the key's value; `def` when the key is absent or its value empty.
    char Letter(std::string_view key, char def) const;
    // Reads the template key, appends "." and parses it.
    ValueTemplate Template(std::string_view key, std::string_view def = "") const;
    // The ValueType key's first byte, "C" when absent or empty.
    char ValueType() const;

  private:
    const LayoutReader& file_;
    const LayoutFacts& layout_;
    std::string section_;
    bool capIntegers_;
};

}  // namespace quern
