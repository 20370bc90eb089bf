/*
 * Turns a message's code and parts into text, in the process's language or in one the caller
 * gives. Message::Text takes a template from Form, fills its braces from the parts and then
 * appends the context's text. English templates come from a catalogue parsed out of a .mo file,
 * which the process-wide state keeps behind a mutex and loads at the first request. The setters
 * overwrite that state, so they have to run before a caller holds the reference that
 * ProcessCatalogue returns.
 */
#include "platform/message.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace quern {

namespace {

// The language and catalogue the process speaks: written once at start-up, before any thread
// starts (SetProcessMessages), and only read after that. A catalogue given by its file is read
// when first asked for, by whichever thread asks first: a run that shows no message never
// reads it.
struct ProcessMessages {
    Language language = Language::kChinese;
    std::mutex mutex;  // over the catalogue while it may still be read
    MessageCatalogue catalogue;
    std::string cataloguePath;  // the file still to be read, or empty
};

// Built at the first call, which the language makes safe between threads, so it does not depend on
// the order in which static objects are initialised.
ProcessMessages& Process() {
    static ProcessMessages process;
    return process;
}

// A word that would reach past the end reads as 0, so a short or empty file needs no check of its
// own in Load. The copy through memcpy allows any alignment of `at`.
std::uint32_t Word(const std::string& bytes, std::size_t at, bool swapped) {
    if (at + 4 > bytes.size())
        return 0;
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, 4);
    // Reverses the four bytes: 0xDE120495 becomes 0x950412DE.
    if (swapped)
        w = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
    return w;
}

}  // namespace

std::optional<MessageId> MessageId::Find(std::string_view code) {
    for (std::size_t row = 0; row < std::size(kMessages); ++row) {
        if (code == kMessages[row].code)
            return OfRow(row);
    }
    return std::nullopt;
}

MessagePart::MessagePart(const char* name, const Message& value)
    : name(name), message(std::make_shared<const Message>(value)) {}

MessageCatalogue MessageCatalogue::Load(const std::string& path) {
    MessageCatalogue catalogue;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A .mo file: magic, revision, count, then the tables of the original and the translated
    // strings, each a row of (length, offset) words.
    constexpr std::uint32_t kMagic = 0x950412DE;
    // A file written in the other byte order shows the magic only once swapped. The second test
    // turns away data that matches in neither order, which includes a file that could not be
    // opened, as its bytes are empty.
    const bool swapped = Word(bytes, 0, false) != kMagic;
    if (Word(bytes, 0, swapped) != kMagic)
        return catalogue;
    const std::uint32_t count = Word(bytes, 8, swapped);
    const std::uint32_t originals = Word(bytes, 12, swapped);
    const std::uint32_t translations = Word(bytes, 16, swapped);
    const auto text = [&](std::uint32_t table, std::uint32_t i) -> std::optional<std::string> {
        const std::size_t length = Word(bytes, table + 8 * std::size_t{i}, swapped);
        const std::size_t offset = Word(bytes, table + 8 * std::size_t{i} + 4, swapped);
        // The offset is tested first, so the subtraction cannot wrap below zero.
        if (offset > bytes.size() || length > bytes.size() - offset)
            return std::nullopt;
        return bytes.substr(offset, length);
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto id = text(originals, i);
        const auto english = text(translations, i);
        // One row that points outside the file discards the rows already read too: the caller gets
        // a whole catalogue or an empty one.
        if (!id || !english)
            return MessageCatalogue();
        // The empty id is where gettext keeps the catalogue's own header, which is no translation.
        // If an id comes twice, emplace keeps the first.
        if (!id->empty())
            catalogue.texts_.emplace(*id, *english);
    }
    return catalogue;
}

// The pointer leads into the map's own string, so it lasts no longer than the catalogue does.
const char* MessageCatalogue::Find(std::string_view chinese) const {
    const auto it = texts_.find(chinese);
    return it == texts_.end() ? nullptr : it->second.c_str();
}

Message::Message(MessageId id, std::initializer_list<MessagePart> parts)
    : entry_(&id.Entry()), parts_(parts) {}

// The message's own parts are searched first and hide a part of the same name in the context;
// among equal names the first added wins.
std::string Message::Part(std::string_view name) const {
    for (const MessagePart& part : parts_) {
        if (part.name == name)
            return part.message ? std::string(part.message->Code()) : part.value;
    }
    return context_ ? context_->Part(name) : std::string();
}

void Message::SetContext(const Message& context) {
    // Keeps a copy, so later changes to CONTEXT do not show here. A second call replaces the first
    // context.
    context_ = std::make_shared<const Message>(context);
}

std::string Message::Text() const {
    return Text(ProcessLanguage(), ProcessCatalogue());
}

// When an English text is found the view points into `catalogue`, which must outlive it.
std::string_view Message::Form(Language language, const MessageCatalogue& catalogue) const {
    if (language != Language::kEnglish)
        return entry_->text;
    // An entry of the code's own (msgctxt, where one Chinese text has two English ones) goes
    // before the text's.
    const char* english = catalogue.Find(std::string(entry_->code) + '\x04' + entry_->text);
    if (english == nullptr)
        english = catalogue.Find(entry_->text);
    return english != nullptr ? english : entry_->text;
}

// With the part file = "a.txt", the form "Cannot read {file}." gives "Cannot read a.txt." Inserted
// values are not scanned again, so a brace in a file name stays as it is. A name that no part has
// leaves nothing in its place.
std::string Message::Text(Language language, const MessageCatalogue& catalogue) const {
    const std::string_view form = Form(language, catalogue);
    std::string text;
    std::size_t at = 0;
    while (at < form.size()) {
        const std::size_t open = form.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : form.find('}', open);
        // A brace that is never closed is plain text: the rest of the form is copied with it.
        if (close == std::string_view::npos) {
            text += form.substr(at);
            break;
        }
        text += form.substr(at, open - at);
        const std::string_view name = form.substr(open + 1, close - open - 1);
        for (const MessagePart& part : parts_) {
            if (part.name == name) {
                text += part.message ? part.message->Text(language, catalogue) : part.value;
                break;
            }
        }
        at = close + 1;
    }
    if (context_)
        text += context_->Text(language, catalogue);
    return text;
}

Language ProcessLanguage() {
    return Process().language;
}

const MessageCatalogue& ProcessCatalogue() {
    ProcessMessages& process = Process();
    const std::lock_guard lock(process.mutex);
    if (!process.cataloguePath.empty()) {
        process.catalogue = MessageCatalogue::Load(process.cataloguePath);
        // An empty path marks the file as read, so it is tried once even when it gave an empty
        // catalogue.
        process.cataloguePath.clear();
    }
    return process.catalogue;
}

void SetProcessMessages(Language language, MessageCatalogue catalogue) {
    ProcessMessages& process = Process();
    const std::lock_guard lock(process.mutex);
    process.language = language;
    process.catalogue = std::move(catalogue);
    // A path left from an earlier call would make ProcessCatalogue load that file over the
    // catalogue just given.
    process.cataloguePath.clear();
}

void SetProcessMessages(Language language, std::string cataloguePath) {
    ProcessMessages& process = Process();
    const std::lock_guard lock(process.mutex);
    process.language = language;
    process.catalogue = MessageCatalogue();
    process.cataloguePath = std::move(cataloguePath);
}

// For "en;q=0.5,zh-TW", English is chosen at 0.5 and then gives way to Chinese, whose missing
// weight counts as 1. Between equal weights the earlier entry stays, and a weight of 0 is never
// chosen because `best` starts there.
Language LanguageOfAcceptLanguage(std::string_view header, Language fallback) {
    // Each entry: a language range, then parameters of which q= is the weight.
    double best = 0;
    Language chosen = fallback;
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view entry = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        double weight = 1;
        if (const std::size_t semi = entry.find(';'); semi != std::string_view::npos) {
            std::string_view params = entry.substr(semi + 1);
            entry = entry.substr(0, semi);
            if (const std::size_t q = params.find("q="); q != std::string_view::npos) {
                // strtod needs a terminated string, which a view does not promise; five characters
                // are enough for a weight such as 0.999.
                const std::string value(params.substr(q + 2, 5));
                weight = std::strtod(value.c_str(), nullptr);
            }
        }
        while (!entry.empty() && entry.front() == ' ')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ')
            entry.remove_suffix(1);
        const bool english =
            entry.size() >= 2 && (entry[0] | 0x20) == 'e' && (entry[1] | 0x20) == 'n';
        const bool chinese =
            entry.size() >= 2 && (entry[0] | 0x20) == 'z' && (entry[1] | 0x20) == 'h';
        // Setting bit 0x20 above makes the comparison ignore case. The third character must be a
        // hyphen if there is one, so "EN-gb" counts as English and "eng" does not.
        if ((english || chinese) && (entry.size() == 2 || entry[2] == '-') && weight > best) {
            best = weight;
            chosen = english ? Language::kEnglish : Language::kChinese;
        }
    }
    return chosen;
}

}  // namespace quern
