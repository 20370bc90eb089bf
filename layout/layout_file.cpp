/*
 * Parses INI-style text into sections of trimmed lines and answers look-ups by section and key
 * without regard to ASCII case. Both constructors end in LoadFromText, which stores the lines and
 * then has BuildIndex record where each key first occurs. Look-ups go through FindSection and
 * FindLine to the stored line, and the value is cut from it on demand. The index holds positions,
 * not pointers, and is rebuilt whenever the text is replaced.
 */
#include "layout/layout_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/files.h"

namespace quern {

namespace {

// The name's bytes with ASCII letters in one case: equal for names that SameTextAscii matches.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = AsciiUpper(c);
    return folded;
}

// Sections with more keys than this get a hash index of their own; shorter ones are scanned,
// which is faster than hashing at the sizes layouts have.
constexpr std::size_t kScannedKeys = 16;

}  // namespace

LayoutFile::LayoutFile(std::string fileName) : LayoutReader(std::move(fileName)) {
    Reload();
}

LayoutFile::LayoutFile(std::string fileName, std::string_view text)
    : LayoutReader(std::move(fileName)) {
    LoadFromText(text);
}

// Clearing first means that a missing file leaves an empty reader, not the old content. A reader
// made from text in memory loses that text here and takes whatever the named file holds.
void LayoutFile::Reload() {
    sections_.clear();
    sectionIndex_.clear();
    if (FileName().empty() || !FileExists(FileName()))
        return;
    LoadFromText(ReadRegularFile(FileName(), kMaxLayoutFileBytes));
}

void LayoutFile::LoadFromText(std::string_view text) {
    sections_.clear();
    sectionIndex_.clear();
    // The mark has to go before the lines are split, or a section header on the first line would
    // not begin with "[" and would be missed.
    text = SkipByteOrderMark(text);
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        std::size_t line = 1;
        ForEachLine(text.substr(0, nul + 1), [&](std::string_view, std::size_t n) { line = n; });
        throw QuernError("Q103", {{"file", FileName()}, {"line", line}});
    }
    ForEachLine(text, [&](std::string_view raw, std::size_t) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';')
            return;
        // Blanks inside the brackets remain part of the name. Lines before the first header belong
        // to no section and are dropped; lines without "=" are stored, though no key look-up finds
        // them.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back({std::string(line.substr(1, line.size() - 2)), {}, {}, {}});
        } else if (!sections_.empty()) {
            sections_.back().lines.emplace_back(line);
        }
    });
    BuildIndex();
}

// The first section of a name wins, and within it the first line of a key; a later section
// of a taken name is listed by ReadSections() but never answers a look-up.
void LayoutFile::BuildIndex() {
    sectionIndex_.reserve(sections_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        // When the name is taken, emplace inserts nothing and the section's keys stay empty.
        if (!sectionIndex_.emplace(FoldedName(s.name), i).second)
            continue;
        for (std::size_t j = 0; j < s.lines.size(); ++j) {
            const std::string_view line = s.lines[j];
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos)
                continue;
            std::string folded = FoldedName(line.substr(0, eq));
            if (s.keys.size() < kScannedKeys) {
                if (std::ranges::any_of(s.keys,
                                        [&](const KeyPlace& k) { return k.foldedKey == folded; }))
                    continue;
            } else {
                // Reached once 16 keys are stored: the keys so far are entered first, so that a
                // non-empty keyIndex covers all keys of the section and FindLine can rely on it
                // alone.
                if (s.keyIndex.empty()) {
                    for (std::size_t k = 0; k < s.keys.size(); ++k)
                        s.keyIndex.emplace(s.keys[k].foldedKey, k);
                }
                // The position stored is the one the push_back below is about to fill. A repeated
                // key is refused here, which keeps its first line in force.
                if (!s.keyIndex.emplace(folded, s.keys.size()).second)
                    continue;
            }
            s.keys.push_back({std::move(folded), j});
        }
    }
}

const LayoutFile::Section* LayoutFile::FindSection(std::string_view name) const {
    const auto it = sectionIndex_.find(FoldedName(name));
    return it != sectionIndex_.end() ? &sections_[it->second] : nullptr;
}

// The pointer leads into sections_ and is good only until the next load. Null means that the
// section or the key is absent.
const std::string* LayoutFile::FindLine(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (s == nullptr)
        return nullptr;
    const std::string folded = FoldedName(key);
    if (!s->keyIndex.empty()) {
        const auto it = s->keyIndex.find(folded);
        return it != s->keyIndex.end() ? &s->lines[s->keys[it->second].line] : nullptr;
    }
    for (const auto& k : s->keys) {
        if (k.foldedKey == folded)
            return &s->lines[k.line];
    }
    return nullptr;
}

std::string LayoutFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
    const std::string* line = FindLine(section, key);
    if (line == nullptr)
        return std::string(def);
    // FindLine returns only lines that contain "=", so find succeeds. The value is all that
    // follows the first one: "A=b=c" gives "b=c", and "A=" gives empty text, not the default.
    return line->substr(line->find('=') + 1);
}

bool LayoutFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindLine(section, key) != nullptr;
}

// Repeated names are listed as often as they occur, in file order.
std::vector<std::string> LayoutFile::ReadSections() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto& s : sections_)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> LayoutFile::ReadSection(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section* s = FindSection(section)) {
        for (const auto& line : s->lines) {
            // Each line gives one entry, an empty one when it has no "=", so the result runs
            // parallel to ReadSectionValues and repeated keys appear again.
            const std::size_t eq = line.find('=');
            names.push_back(eq == std::string::npos ? std::string() : line.substr(0, eq));
        }
    }
    return names;
}

std::vector<std::string> LayoutFile::ReadSectionValues(std::string_view section) const {
    const Section* s = FindSection(section);
    return s != nullptr ? s->lines : std::vector<std::string>{};
}

std::string_view SkipByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

}  // namespace quern
