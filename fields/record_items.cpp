/*
 * Looks up a record's fields by name or number with linear scans in which the first match wins and
 * names compare byte for byte. Entries hold offsets, not views, because text_ may move as it
 * grows; for the same reason a returned view is good only until the next Add or Clear.
 */
#include "fields/record_items.h"

namespace quern {

std::optional<std::size_t> FieldNames::Find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name)
            return i;
    }
    return std::nullopt;
}

void NamedRecord::Clear() {
    text_.clear();
    entries_.clear();
}

void NamedRecord::Add(std::string_view name, std::string_view value, bool top) {
    // Built before the appends change text_.size(): "sku" and "A1" in an empty record give name
    // offset 0 and value offset 3.
    Entry e{text_.size(), name.size(), text_.size() + name.size(), value.size(), top};
    text_.append(name);
    text_.append(value);
    entries_.push_back(e);
}

std::optional<std::string_view> NamedRecord::Find(std::string_view name) const {
    const std::string_view text(text_);
    for (const Entry& e : entries_) {
        if (text.substr(e.nameAt, e.nameSize) == name)
            return text.substr(e.valueAt, e.valueSize);
    }
    return std::nullopt;
}

std::optional<std::string_view> NamedRecord::Numbered(std::int64_t number) const {
    for (const Entry& e : entries_) {
        // Only top entries count down, and a number below 1 never reaches 0.
        if (e.top && --number == 0)
            return std::string_view(text_).substr(e.valueAt, e.valueSize);
    }
    return std::nullopt;
}

bool NamedRecord::Holds(char byte) const {
    for (const Entry& e : entries_) {
        if (std::string_view(text_).substr(e.valueAt, e.valueSize).find(byte) !=
            std::string_view::npos)
            return true;
    }
    return false;
}

}  // namespace quern
