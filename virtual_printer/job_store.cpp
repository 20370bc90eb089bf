/*
 * Keeps each received job twice: as a numbered folder with a job.json, and as an entry in a map
 * guarded by one mutex. The constructor locks the folder, loads the jobs found there and goes on
 * from the highest number. A new job goes through Begin, then Update as data arrives, then End,
 * which writes job.json before Seal drops the labels from memory; Find reads them back from that
 * file. Prune then removes old jobs. The free functions turn jobs and their messages into JSON and
 * back, tolerating incomplete input.
 */
#include "virtual_printer/job_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/files.h"

namespace quern {

namespace {

// JobFolderName writes this prefix and JobNumberOf looks for it; folders named with another prefix
// would not be loaded at the next start.
constexpr std::string_view kJobPrefix = "job-";
// Held locked by the store that serves the folder.
constexpr std::string_view kLockFile = ".quern.lock";
// Numbers skipped at most for folders made behind the store's back, before it gives up.
constexpr int kMaxSkippedNumbers = 1000;

// The folder, made when missing (as the user's own, whatever the umask), opened and held to
// be the user's own and writable by nobody else.
OpenFolder OpenOwnFolder(const std::string& path) {
    std::error_code ec;
    // An error in making the parents is not reported here: the mkdir below then fails and names
    // the reason.
    if (const auto parent = std::filesystem::path(path).parent_path(); !parent.empty())
        std::filesystem::create_directories(parent, ec);
    // A folder that is there already is no error; the checks below decide whether it will do.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw QuernError("Q207", {{"file", path}, {"reason", std::strerror(errno)}});
    struct stat link {};
    // lstat looks at the link itself, where stat would follow it and report the folder it points
    // to.
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        throw QuernError("Q804", {{"folder", path}});
    OpenFolder folder = OpenFolder::Open(path);
    // Owner and mode are asked of the folder as opened, not of the path again. Mode 0755 passes;
    // 0775 raises Q805 because the group may write.
    const struct stat st = folder.Stat();
    if (st.st_uid != ::geteuid())
        throw QuernError("Q804", {{"folder", path}});
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw QuernError("Q805", {{"folder", path}});
    return folder;
}

// The number of a job folder's name, or nullopt for any other name.
std::optional<std::int64_t> JobNumberOf(std::string_view name) {
    // substr cuts at the end of a shorter name, so "job" merely compares unequal. Past this test
    // the name has the whole prefix, and the next substr cannot throw.
    if (name.substr(0, kJobPrefix.size()) != kJobPrefix)
        return std::nullopt;
    const std::string_view digits = name.substr(kJobPrefix.size());
    // Six is the least that JobFolderName writes. Fifteen digits stay below 10^15, so the sum
    // below cannot overflow 64 bits. "job-000012" gives 12, "job-12" gives nullopt.
    if (digits.size() < 6 || digits.size() > 15)
        return std::nullopt;
    std::int64_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // Zero is no job number: numbering starts at 1, and the receiving code takes 0 to mean that no
    // job was made yet.
    return n > 0 ? std::optional(n) : std::nullopt;
}

// The bytes of the files in a job's folder.
std::int64_t FolderBytes(const std::string& folder) {
    // Counts regular files directly in the folder, not those in folders below it. A folder that
    // cannot be opened gives 0, and a file whose size cannot be read is left out.
    std::int64_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto size = entry.is_regular_file(ec) ? entry.file_size(ec) : 0;
        if (!ec)
            bytes += static_cast<std::int64_t>(size);
    }
    return bytes;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's own struct; gmtime shares one between threads, and jobs can
    // begin on several at once.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Assigns only once the conversion has succeeded, so a missing key or a value of the wrong type
// leaves INTO as it was. JobFromJson relies on this for its defaults.
template <class T>
void Take(const nlohmann::json& json, const char* key, T& into) {
    const auto it = json.find(key);
    if (it == json.end())
        return;
    try {
        into = it->get<T>();
    } catch (const nlohmann::json::exception&) {
    }
}

}  // namespace

// Goes down into nested messages by calling itself. A "reason" part that is a message Q820 becomes
// {"reason": {"code": "Q820", "parts": {...}}}, while a plain part stays a string. StoredMessage
// reads exactly this shape, so the two must change together.
nlohmann::json PartsJson(const Message& message) {
    nlohmann::json parts = nlohmann::json::object();
    for (const MessagePart& part : message.Parts()) {
        parts[part.name] = part.message ? nlohmann::json{{"code", part.message->Code()},
                                                         {"parts", PartsJson(*part.message)}}
                                        : nlohmann::json(part.value);
    }
    if (const Message* context = message.Context())
        parts["context"] = {{"code", context->Code()}, {"parts", PartsJson(*context)}};
    return parts;
}

std::optional<Message> StoredMessage(const std::string& code, const nlohmann::json& parts,
                                     int depth) {
    const std::optional<MessageId> id = MessageId::Find(code);
    // The outermost message has depth 0, so five levels are read and a sixth is refused, which
    // bounds the recursion whatever the file holds. A refusal at any level gives up the whole
    // message, and TextIn then falls back on the stored text.
    if (!id || !parts.is_object() || depth > 4)
        return std::nullopt;
    Message message(*id);
    for (const auto& [name, value] : parts.items()) {
        // A plain string named "context" falls through to the test below and is refused, since a
        // context has to be a message.
        if (value.is_string() && name != "context") {
            message.Add({name.c_str(), value.get<std::string>()});
            continue;
        }
        if (!value.is_object() || !value.contains("code") || !value["code"].is_string())
            return std::nullopt;
        // Without "parts" the default is a JSON null, which is no object, so the nested message is
        // refused.
        const auto nested = StoredMessage(value["code"].get<std::string>(),
                                          value.value("parts", nlohmann::json()), depth + 1);
        if (!nested)
            return std::nullopt;
        if (name == "context")
            message.SetContext(*nested);
        else
            message.Add({name.c_str(), *nested});
    }
    return message;
}

namespace {

// Texts with the codes of their messages (and the messages' parts, when known), as JSON
// objects.
nlohmann::json CodedTexts(const std::vector<std::string>& texts,
                          const std::vector<std::string>& codes,
                          const std::vector<std::optional<Message>>& messages) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // TEXTS sets the length of the list. Where CODES is shorter the code is "", and where a
        // message is missing the item has no "parts".
        nlohmann::json item = {{"code", i < codes.size() ? codes[i] : ""}, {"text", texts[i]}};
        if (i < messages.size() && messages[i])
            item["parts"] = PartsJson(*messages[i]);
        list.push_back(std::move(item));
    }
    return list;
}

void TakeCodedTexts(const nlohmann::json& json, const char* key, std::vector<std::string>& texts,
                    std::vector<std::string>& codes,
                    std::vector<std::optional<Message>>& messages) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_array())
        return;
    for (const auto& item : *it) {
        std::string text, code;
        std::optional<Message> message;
        // A plain text gets neither code nor message. Items that are neither text nor object are
        // skipped before anything is pushed.
        if (item.is_string()) {
            text = item.get<std::string>();
        } else if (item.is_object()) {
            Take(item, "text", text);
            Take(item, "code", code);
            if (const auto parts = item.find("parts"); parts != item.end())
                message = StoredMessage(code, *parts);
        } else {
            continue;
        }
        // The three vectors are matched by index, so each item read adds to all of them, even when
        // its code is empty or its message unknown.
        texts.push_back(std::move(text));
        codes.push_back(std::move(code));
        messages.push_back(std::move(message));
    }
}

}  // namespace

// Adds to all three vectors together; a note added to one alone would shift the codes and messages
// of those after it.
void NoteOn(StoredJob& job, const Message& note) {
    job.notes.push_back(note.Text());
    job.noteCodes.emplace_back(note.Code());
    job.noteMessages.emplace_back(note);
}

std::string TextIn(Language language, const std::string& text,
                   const std::optional<Message>& message) {
    return message ? message->Text(language, ProcessCatalogue()) : text;
}

std::string TextIn(Language language, const std::vector<std::string>& texts,
                   const std::vector<std::optional<Message>>& messages, std::size_t i) {
    return TextIn(language, texts[i], i < messages.size() ? messages[i] : std::nullopt);
}

std::string JobFolderName(std::int64_t number) {
    // 12 gives "job-000012" and 1234567 gives "job-1234567"; JobNumberOf reads both back.
    return std::string(kJobPrefix) + PadDecimal(number, 6);
}

// The summaries, diskBytes and labelsOnDisk are not written, because Seal makes them anew on
// loading. Labels come from memory, so a job has to be written before Seal empties them.
nlohmann::json JobToJson(const StoredJob& job) {
    nlohmann::json labels = nlohmann::json::array();
    for (const auto& label : job.labels) {
        labels.push_back(
            {{"number", label.number},
             {"quantity", label.quantity},
             {"widthDots", label.widthDots},
             {"heightDots", label.heightDots},
             {"legend", CodedTexts(label.legend, label.legendCodes, label.legendMessages)}});
    }
    nlohmann::json json = {{"number", job.number},
                           {"received", job.received},
                           {"sender", job.sender},
                           {"bytes", job.bytes},
                           {"dotsPerMm", job.dotsPerMm},
                           {"receiving", job.receiving},
                           {"ending", job.ending},
                           {"endingCode", job.endingCode},
                           {"cutOff", job.cutOff},
                           {"cutOffCode", job.cutOffCode},
                           {"labels", labels},
                           {"notes", CodedTexts(job.notes, job.noteCodes, job.noteMessages)}};
    if (job.endingMessage)
        json["endingParts"] = PartsJson(*job.endingMessage);
    if (job.cutOffMessage)
        json["cutOffParts"] = PartsJson(*job.cutOffMessage);
    return json;
}

std::string JsonText(const nlohmann::json& json, int indent) {
    return json.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

StoredJob JobFromJson(const nlohmann::json& json) {
    StoredJob job;
    if (!json.is_object())
        return job;
    Take(json, "number", job.number);
    Take(json, "received", job.received);
    Take(json, "sender", job.sender);
    Take(json, "bytes", job.bytes);
    Take(json, "dotsPerMm", job.dotsPerMm);
    Take(json, "receiving", job.receiving);
    Take(json, "ending", job.ending);
    Take(json, "cutOff", job.cutOff);
    Take(json, "endingCode", job.endingCode);
    Take(json, "cutOffCode", job.cutOffCode);
    TakeCodedTexts(json, "notes", job.notes, job.noteCodes, job.noteMessages);
    // Must follow the reading of endingCode and cutOffCode above: the parts alone do not say which
    // message they belong to.
    if (const auto parts = json.find("endingParts"); parts != json.end())
        job.endingMessage = StoredMessage(job.endingCode, *parts);
    if (const auto parts = json.find("cutOffParts"); parts != json.end())
        job.cutOffMessage = StoredMessage(job.cutOffCode, *parts);
    if (const auto it = json.find("labels"); it != json.end() && it->is_array()) {
        for (const auto& item : *it) {
            if (!item.is_object())
                continue;
            StoredLabel label;
            Take(item, "number", label.number);
            Take(item, "quantity", label.quantity);
            Take(item, "widthDots", label.widthDots);
            Take(item, "heightDots", label.heightDots);
            TakeCodedTexts(item, "legend", label.legend, label.legendCodes, label.legendMessages);
            job.labels.push_back(std::move(label));
        }
    }
    return job;
}

// folder_ is declared before open_ and so is ready when OpenOwnFolder reads it. A keepJobs of zero
// or less counts as 1.
JobStore::JobStore(std::string folder, int keepJobs, Summarize summarize, std::int64_t keepBytes)
    : folder_(std::move(folder)),
      open_(OpenOwnFolder(folder_)),
      keepJobs_(std::max(keepJobs, 1)),
      summarize_(std::move(summarize)),
      keepBytes_(keepBytes) {
    // Taken before any job is read or pruned, so that a second store cannot remove folders the
    // first one serves.
    lockFd_ = open_.TryLock(kLockFile);
    if (lockFd_ < 0)
        throw QuernError("Q803", {{"folder", folder_}});
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        const auto number = JobNumberOf(entry.path().filename().string());
        if (number && entry.is_directory(ec)) {
            Load(*number);
            // The iterator gives the folders in no set order, hence the maximum: with jobs 3 and 7
            // on disk the next is 8, and gaps are not filled.
            next_ = std::max(next_, *number + 1);
        }
    }
    if (ec)
        throw QuernError("Q808", {{"folder", folder_}, {"reason", ec.message()}});
    // Neither this nor Load takes the mutex: no other thread can know the store while it is being
    // constructed.
    Prune();
}

JobStore::~JobStore() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

// A job.json that cannot be read or parsed still gives an entry, with defaults and the note Q828,
// so the job is listed and counts when pruning.
void JobStore::Load(std::int64_t number) {
    StoredJob job;
    const std::string path = FolderOf(number) + "/job.json";
    try {
        job = JobFromJson(nlohmann::json::parse(ReadWholeFile(path)));
    } catch (const std::exception&) {
        NoteOn(job, Message("Q828"));
    }
    // The folder's name outranks the number in the file, so that the map's key, the job and
    // FolderOf agree.
    job.number = number;
    // Left set, the flag would keep Prune from ever removing the job. The change is made in memory
    // only; job.json is not rewritten here.
    if (job.receiving) {
        // The program stopped before the job ended.
        job.receiving = false;
        job.cutOffMessage = Message("Q829");
        job.cutOff = job.cutOffMessage->Text();
        job.cutOffCode = "Q829";
    }
    StoredJob& loaded = jobs_[number] = std::move(job);
    Seal(loaded);
}

void JobStore::Seal(StoredJob& job) {
    job.diskBytes = FolderBytes(FolderOf(job.number));
    // Runs while the labels are still in memory, as the summary may need them. An empty function
    // leaves both summaries empty.
    if (summarize_) {
        const Language own = ProcessLanguage();
        job.summary = summarize_(job, own);
        job.otherSummary =
            summarize_(job, own == Language::kEnglish ? Language::kChinese : Language::kEnglish);
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<StoredLabel>().swap(job.labels);
    job.labelsOnDisk = true;
}

void JobStore::End(std::int64_t number) {
    // Comes first for two reasons: the labels must be on disk before Seal drops them, and Save
    // takes the mutex itself, which cannot be locked twice by one thread.
    Save(number);
    std::lock_guard lock(mutex_);
    if (const auto it = jobs_.find(number); it != jobs_.end()) {
        Seal(it->second);
        ++version_;
    }
    Prune();
}

std::optional<StoredJob> JobStore::Find(std::int64_t number) const {
    std::optional<StoredJob> job;
    {
        std::lock_guard lock(mutex_);
        const auto it = jobs_.find(number);
        if (it == jobs_.end())
            return std::nullopt;
        // Copied under the lock, while the file is read after it is released, so a slow disk does
        // not hold up jobs that are arriving.
        job = it->second;
    }
    if (!job->labelsOnDisk)
        return job;
    try {
        job->labels =
            JobFromJson(nlohmann::json::parse(ReadWholeFile(FolderOf(number) + "/job.json")))
                .labels;
    } catch (const std::exception&) {
        // Pruned meanwhile, or unreadable: the job shows without labels.
    }
    return job;
}

std::string JobStore::FolderOf(std::int64_t number) const {
    return folder_ + "/" + JobFolderName(number);
}

std::int64_t JobStore::Begin(const std::string& sender, double dotsPerMm) {
    std::int64_t number = 0;
    for (int skipped = 0;; ++skipped) {
        {
            std::lock_guard lock(mutex_);
            // Each caller takes its number under the lock, so two jobs beginning together never
            // try the same folder. If folder 5 is there already, the job becomes 6.
            number = next_++;
        }
        if (open_.MakeFolder(JobFolderName(number)))
            break;
        // Checked after a failed try: the store gives up on the 1001st number in a row.
        if (skipped == kMaxSkippedNumbers)
            throw QuernError("Q207",
                             {{"file", FolderOf(number)}, {"reason", std::strerror(EEXIST)}});
    }
    {
        std::lock_guard lock(mutex_);
        StoredJob& job = jobs_[number];
        job.number = number;
        job.received = UtcNow();
        job.sender = sender;
        job.dotsPerMm = dotsPerMm;
        // Shields the job from Prune until it has ended.
        job.receiving = true;
        ++version_;
    }
    try {
        Save(number);
    } catch (...) {
        // A full disk leaves no empty job folder behind.
        std::error_code ec;
        std::filesystem::remove_all(FolderOf(number), ec);
        std::lock_guard lock(mutex_);
        // The number is not given out again, as next_ has moved on already.
        jobs_.erase(number);
        ++version_;
        throw;
    }
    std::lock_guard lock(mutex_);
    Prune();
    return number;
}

int JobStore::CreateJobFile(std::int64_t number, std::string_view name) const {
    // The descriptor passes to the caller, who has to close it.
    return open_.Sub(JobFolderName(number)).CreateFile(name);
}

// Needs the mutex held, except in the constructor. Jobs still being received count towards
// keepJobs_ but add no bytes, since Seal sets diskBytes.
void JobStore::Prune() {
    std::int64_t bytes = 0;
    for (const auto& [number, job] : jobs_)
        bytes += job.diskBytes;
    // With a limit of 4 GiB and jobs of 3, 2 and 2 GiB, oldest first, the 3 GiB job goes; the
    // remaining 4 is not over the limit, and the loop ends.
    while (static_cast<std::int64_t>(jobs_.size()) > keepJobs_ ||
           (bytes > keepBytes_ && jobs_.size() > 1)) {
        auto oldest = jobs_.begin();
        // The map is ordered by number, so the first job not being received is the oldest that may
        // go. When there is none, the limits stay exceeded for now.
        while (oldest != jobs_.end() && oldest->second.receiving)
            ++oldest;
        if (oldest == jobs_.end())
            return;
        if (std::next(oldest) == jobs_.end())
            return;  // the newest job stays
        std::error_code ec;
        std::filesystem::remove_all(FolderOf(oldest->first), ec);
        bytes -= oldest->second.diskBytes;
        jobs_.erase(oldest);
        ++version_;
    }
}

// CHANGE runs with the mutex held, so it must not call the store's locking methods. An unknown
// number is ignored, and nothing reaches the disk before the next Save or End.
void JobStore::Update(std::int64_t number, const std::function<void(StoredJob&)>& change) {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(number);
    if (it == jobs_.end())
        return;
    change(it->second);
    ++version_;
}

void JobStore::Save(std::int64_t number) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        const auto it = jobs_.find(number);
        if (it == jobs_.end())
            return;
        // The text is made under the lock and written after it, so the file shows the job at one
        // moment without other threads waiting for the disk.
        text = JsonText(JobToJson(it->second), 1) + "\n";
    }
    open_.Sub(JobFolderName(number)).ReplaceFile("job.json", text);
}

void JobStore::Look(
    const std::function<void(const std::map<std::int64_t, StoredJob>&)>& look) const {
    std::lock_guard lock(mutex_);
    // The map may be used during the call only, and LOOK must not call back into methods that
    // lock.
    look(jobs_);
}

std::int64_t JobStore::Version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

}  // namespace quern
