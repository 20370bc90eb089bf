/*
 * Turns the lines a RecordReader delivers into a job's records, and parses the options that choose
 * them. The constructor settles format, header and chosen lines. NextChosen then pulls lines
 * through ReadChosen, which takes the header's names and drops lines not chosen; for JSON Lines it
 * hands the record to JsonReader, whose parser events fill named_. HasMoreChosen may have to read
 * one record ahead, and parks a copy that the following NextChosen gives out first. Further copies
 * of the job reopen the data and count up pass_.
 */
#include "records/record_source.h"

#include <iconv.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "fields/numtext.h"
#include "fields/value_template.h"
#include "layout/label_layout.h"
#include "platform/error.h"
#include "platform/messages.h"

namespace quern {

namespace {

std::optional<std::int64_t> LineNumberText(std::string_view text) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars takes a minus sign, so the test for n < 1 refuses "-3" as well as "0". The end
    // must be reached too, or "12x" would pass as 12; a number too large for 64 bits comes back as
    // an error code.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 1)
        return std::nullopt;
    return n;
}

bool EndsWithAscii(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && SameTextAscii(text.substr(text.size() - end.size()), end);
}

}  // namespace

// "120-180,200,250-" gives {120,180}, {200,200} and {250,INT64_MAX}. Ranges stay in the order
// given and may overlap, since Chosen only asks whether one of them holds the line. An empty list
// or a trailing comma leaves an empty item, which LineNumberText refuses.
std::optional<std::vector<LineRange>> ParseLineRanges(std::string_view text) {
    std::vector<LineRange> ranges;
    while (true) {
        // Without a comma this is text.size(), which marks the last item and ends the loop below
        // before remove_prefix could go past the end.
        const std::size_t comma = std::min(text.find(','), text.size());
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        LineRange range;
        if (dash == std::string_view::npos) {
            const auto n = LineNumberText(item);
            if (!n)
                return std::nullopt;
            range = {*n, *n};
        } else {
            const auto first = LineNumberText(item.substr(0, dash));
            const std::string_view rest = item.substr(dash + 1);
            const auto last =
                rest.empty() ? std::optional<std::int64_t>(INT64_MAX) : LineNumberText(rest);
            if (!first || !last || *last < *first)
                return std::nullopt;
            range = {*first, *last};
        }
        ranges.push_back(range);
        if (comma == text.size())
            return ranges;
        text.remove_prefix(comma + 1);
    }
}

std::optional<std::tm> ParseClock(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, every part its digits.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // Digits are tested one by one, so a sign or a space inside a part is refused; four digits at
    // most cannot overflow an int.
    const auto part = [&](std::size_t at, std::size_t size) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + size; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const auto year = part(0, 4), month = part(5, 2), day = part(8, 2), hour = part(11, 2),
               minute = part(14, 2), second = part(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    std::tm t{};
    t.tm_year = *year - 1900;
    t.tm_mon = *month - 1;
    t.tm_mday = *day;
    t.tm_hour = *hour;
    t.tm_min = *minute;
    t.tm_sec = *second;
    // The week day and the day of the year follow from the date; a date that does not exist
    // (31 April) comes back as another one.
    std::tm normal = t;
    // timegm reads the fields as UTC, so no local clock change can shift them. 2024-04-31 comes
    // back as 1 May and 24:00:00 as hour 0 of the next day; the comparison below refuses both.
    const std::time_t seconds = ::timegm(&normal);
    if (seconds == static_cast<std::time_t>(-1) || normal.tm_mday != t.tm_mday ||
        normal.tm_mon != t.tm_mon || normal.tm_hour != t.tm_hour || normal.tm_min != t.tm_min ||
        normal.tm_sec != t.tm_sec)
        return std::nullopt;
    // timegm leaves this at 0; -1 says that whether summer time applies is not known.
    normal.tm_isdst = -1;
    return normal;
}

DataFormat DataFormatOf(const RecordOptions& options, const std::string& fileName) {
    if (options.format)
        return *options.format;
    return EndsWithAscii(fileName, ".jsonl") ? DataFormat::kJsonLines : DataFormat::kText;
}

// Reads one JSON object into named values: each string, number, boolean and null under its
// dotted path (array elements by their 0-based index), strings in the layout's code page.
// Every value repeats its whole path, so a line is refused when its values and paths would
// take more than kMaxNamedBytes, or when it nests deeper than kMaxDepth.
class RecordSource::JsonReader {
  public:
    using json = nlohmann::json;
    static constexpr std::size_t kMaxNamedBytes = std::size_t{16} << 20;
    static constexpr std::size_t kMaxDepth = 100;

    // A null converter_ means that strings are passed on as UTF-8. iconv_open reports failure as
    // -1, which is turned into null so that Converted and the destructor have one value to test.
    explicit JsonReader(const std::string& codePage) {
        if (!SameTextAscii(codePage, "UTF-8") && !SameTextAscii(codePage, "UTF8")) {
            converter_ = ::iconv_open(codePage.c_str(), "UTF-8");
            if (converter_ == reinterpret_cast<iconv_t>(-1))
                converter_ = nullptr;
        }
    }
    ~JsonReader() {
        if (converter_ != nullptr)
            ::iconv_close(converter_);
    }
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Fills OUT from LINE; the reason it is no JSON object otherwise.
    std::optional<std::string> Read(std::string_view line, NamedRecord& out) {
        // One reader serves every line of the job, so whatever the last line left, even after a
        // refused parse, is cleared first. An event that returns false stops the parser and has
        // put its reason in problem_.
        out_ = &out;
        out.Clear();
        levels_.clear();
        path_.clear();
        problem_.clear();
        const bool ok = json::sax_parse(line.data(), line.data() + line.size(), this);
        if (ok && problem_.empty())
            return std::nullopt;
        return problem_.empty() ? std::string("not JSON") : problem_;
    }

    // The SAX events.
    bool null() { return Leaf({}); }
    bool boolean(bool value) { return Leaf(value ? "true" : "false"); }
    bool number_integer(json::number_integer_t value) { return Number(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Number(value); }
    // Takes the number's own text, so 1.50 stays "1.50". An integer too large for 64 bits also
    // arrives here and keeps its digits.
    bool number_float(json::number_float_t, const json::string_t& text) { return Leaf(text); }
    bool string(json::string_t& value) {
        if (value.find('\0') != std::string::npos) {
            problem_ = Message("json-zero-byte").Text();
            return false;
        }
        return Leaf(Converted(value));
    }
    bool binary(json::binary_t&) { return Leaf({}); }
    bool start_object(std::size_t) { return Enter(false); }
    bool key(json::string_t& name) {
        // Cuts off the previous member's name before adding this one. For {"a":{"b":1,"c":[5,6]}}
        // the path goes "a", "a.b", "a.c", "a.c.0", "a.c.1".
        path_.resize(levels_.back().base);
        if (levels_.size() > 1)
            path_ += '.';
        path_ += Converted(name);
        return true;
    }
    bool end_object() { return Leave(); }
    bool start_array(std::size_t) { return Enter(true); }
    bool end_array() { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        problem_ = e.what();
        return false;
    }

  private:
    struct Level {
        std::size_t base;  // the path's length at this level
        bool array;
        std::int64_t next;  // the next element's index in an array
    };

    // The path of a value inside an array is its index.
    void ElementPath() {
        Level& level = levels_.back();
        if (!level.array)
            return;
        path_.resize(level.base);
        if (levels_.size() > 1)
            path_ += '.';
        path_ += std::to_string(level.next++);
    }

    bool Enter(bool array) {
        if (levels_.empty()) {
            if (array) {
                problem_ = Message("json-array").Text();
                return false;
            }
            levels_.push_back({0, false, 0});
            return true;
        }
        // The outermost object counts as the first level, so 100 levels are accepted and the 101st
        // is refused.
        if (levels_.size() >= kMaxDepth) {
            problem_ = Message("json-too-deep", {{"levels", kMaxDepth}}).Text();
            return false;
        }
        // An object or array that is itself an array element needs its index in the path before
        // the path's length becomes the new level's base.
        ElementPath();
        levels_.push_back({path_.size(), array, 0});
        return true;
    }

    bool Leave() {
        // path_ may stay too long here: the next key or array element cuts it back to its own
        // level's base.
        levels_.pop_back();
        return true;
    }

    bool Leaf(std::string_view value) {
        if (levels_.empty()) {
            problem_ = Message("json-single-value").Text();
            return false;
        }
        ElementPath();
        // Checked before adding, so the limit holds for what out_ stores. The path counts too,
        // because short values under long paths can outgrow the line many times over.
        if (out_->Bytes() + path_.size() + value.size() > kMaxNamedBytes) {
            problem_ =
                Message("json-too-large", {{"mib", static_cast<long long>(kMaxNamedBytes >> 20)}})
                    .Text();
            return false;
        }
        out_->Add(path_, value, levels_.size() == 1 && !levels_.back().array);
        return true;
    }

    template <typename T>
    bool Number(T value) {
        // The longest 64-bit integer takes 20 characters, sign included, so to_chars cannot run
        // out of room and its error code is not looked at.
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return Leaf(std::string_view(text, static_cast<std::size_t>(end - text)));
    }

    // TEXT (UTF-8) in the layout's code page; a character it lacks becomes "?".
    std::string_view Converted(const std::string& text) {
        // The result views either TEXT or converted_, so it must be used before the next call or
        // before TEXT goes away.
        if (converter_ == nullptr)
            return text;
        // Plain ASCII skips iconv, which relies on the code page giving these bytes the same
        // meaning.
        bool ascii = true;
        for (const char c : text)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            return text;
        converted_.assign(text.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* out = converted_.data();
        std::size_t outLeft = converted_.size();
        ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            // iconv moves both pointers and both counts as it goes, so after an error the loop
            // resumes at the character that stopped it.
            if (::iconv(converter_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
                break;
            if (errno != EILSEQ && errno != EINVAL)
                break;
            // Skips the character (its lead byte and continuation bytes).
            *out++ = '?';
            --outLeft;
            ++in;
            --inLeft;
            // Without this, the two bytes C3 A9 of one character would leave A9 behind as a second
            // error and a second "?".
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
        converted_.resize(converted_.size() - outLeft);
        return converted_;
    }

    NamedRecord* out_ = nullptr;
    std::vector<Level> levels_;
    std::string path_;
    std::string problem_;
    iconv_t converter_ = nullptr;
    std::string converted_;
};

RecordSource::RecordSource(const std::string& fileName, int spool, const LabelLayout& layout,
                           const RecordOptions& options, const std::tm& now)
    : fileName_(fileName), spool_(spool), layout_(layout), options_(options), now_(now) {
    json_ = DataFormatOf(options, fileName) == DataFormat::kJsonLines;
    if (json_ && layout.IsFixedLength())
        throw QuernError("Q120");
    header_ = !json_ && (options.header || layout.headerLine);
    // "120-180,200" makes lastChosen_ 200. Without ranges it keeps INT64_MAX and no line ends the
    // pass early.
    if (!options_.lines.empty()) {
        lastChosen_ = 0;
        for (const LineRange& r : options_.lines)
            lastChosen_ = std::max(lastChosen_, r.last);
    }
    if (json_)
        jsonReader_ = std::make_unique<JsonReader>(layout.Code().Name());
    plain_ = !json_ && !header_ && options_.lines.empty();
    // Points at this object's own copy of the clock, one reason why a RecordSource must not be
    // copied.
    items_.now = &now_;
    reader_.emplace(fileName_, spool_);
}

// Defined here because unique_ptr needs the complete JsonReader to delete it.
RecordSource::~RecordSource() = default;

bool RecordSource::Chosen(std::int64_t line) const {
    if (options_.lines.empty())
        return true;
    for (const LineRange& r : options_.lines) {
        if (line >= r.first && line <= r.last)
            return true;
    }
    return false;
}

bool RecordSource::ReadChosen(std::string_view& record, std::int64_t& line) {
    while (reader_->Next(record)) {
        line = reader_->LineNumber();
        if (header_ && line == 1) {
            if (pass_ == 0) {
                std::vector<std::string> names = SplitDelimitedRecord(
                    record, layout_.delimiter, layout_.Code(), layout_.strictDelimiter);
                for (std::string& name : names)
                    name = std::string(Trim(name));
                names_ = FieldNames(std::move(names));
            }
            continue;
        }
        if (Chosen(line))
            return true;
        if (line >= lastChosen_)
            return false;
    }
    return false;
}

bool RecordSource::NextChosen() {
    std::int64_t line = 0;
    if (ahead_) {
        ahead_ = false;
        // After the swap current_ owns the text that record_ views, so another read ahead into
        // aheadText_ leaves it intact.
        current_.swap(aheadText_);
        record_ = current_;
        line = aheadLine_;
        items_.scan = aheadScan_;
    } else {
        // With copies = 3, pass_ runs 0, 1, 2. A line still at 0 means the first pass gave no
        // record, so further passes are not tried.
        for (;;) {
            if (ReadChosen(record_, line)) {
                items_.scan = reader_->Scan();
                break;
            }
            // Another copy: the same records again, from the start of the data.
            if (pass_ + 1 >= options_.copies || items_.line == 0)
                return false;
            ++pass_;
            reader_.reset();
            reader_.emplace(fileName_, spool_);
        }
    }
    items_.line = line;
    items_.index = line - 1 - (header_ ? 1 : 0);
    items_.header = header_ ? &names_ : nullptr;
    items_.named = nullptr;
    if (json_) {
        if (const auto problem = jsonReader_->Read(record_, named_)) {
            throw QuernError("Q119", {{"file", fileName_}, {"line", line}, {"reason", *problem}});
        }
        items_.named = &named_;
        // The values are unescaped: what the line holds says nothing of them.
        items_.scan = {};
    }
    return true;
}

bool RecordSource::HasMoreChosen() {
    // Asking again before the next record is taken must not read on, or the parked record would be
    // lost.
    if (ahead_)
        return true;
    const bool anotherPass = pass_ + 1 < options_.copies;
    if (options_.lines.empty())
        return reader_->HasMore() || anotherPass;
    std::string_view record;
    if (ReadChosen(record, aheadLine_)) {
        // The view ends with the reader's next call, so the text is copied, with its scan result
        // beside it.
        aheadText_.assign(record);
        aheadScan_ = reader_->Scan();
        ahead_ = true;
        return true;
    }
    return anotherPass;
}

}  // namespace quern
