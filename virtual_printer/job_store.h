// The virtual printer's folder of received jobs: DIR/job-000001/ and on, each with the job's
// bytes as they arrived (job.prn), its label pictures and legend, and job.json, what is known
// about the job. The store numbers new jobs on from what the folder holds, keeps the newest
// jobs only, and holds the list in memory for the web view.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/folder.h"
#include "platform/message.h"

namespace quern {

struct StoredLabel {
    std::int64_t number = 0;
    std::int64_t quantity = 0;
    int widthDots = 0;
    int heightDots = 0;
    std::vector<std::string> legend;       // UTF-8
    std::vector<std::string> legendCodes;  // the message code of each line ("": none known)
    // The message of each line, to be said again in another language (none: not known, as
    // for a job.json from before messages were kept).
    std::vector<std::optional<Message>> legendMessages;
};

struct StoredJob {
    std::int64_t number = 0;
    std::string received;  // UTC, "2026-12-16T12:54:21Z"
    std::string sender;    // the client's address and port
    std::int64_t bytes = 0;
    double dotsPerMm = 8;
    bool receiving = false;
    std::string ending;                  // how the connection ended
    std::string cutOff;                  // which limit the job breached; empty when none
    std::string endingCode, cutOffCode;  // their message codes
    std::optional<Message> endingMessage, cutOffMessage;
    std::vector<StoredLabel> labels;
    std::vector<std::string> notes;      // on the job as a whole (UTF-8)
    std::vector<std::string> noteCodes;  // the message code of each note ("": none known)
    std::vector<std::optional<Message>> noteMessages;
    // Once the job has ended: its entry in the web view's list (JSON text), made then once,
    // and its labels are on disk only (job.json), not in memory (JobStore::Find reads them).
    std::string summary;
    std::string otherSummary;  // the same in the language that is not the process's
    bool labelsOnDisk = false;
    std::int64_t diskBytes = 0;  // what its folder takes, counted when it ended
};

// Adds the note to the job's notes, with its code and message.
void NoteOn(StoredJob& job, const Message& note);
// The text in LANGUAGE of a text of a job that has the message MESSAGE: the text as it was
// made when the message is not known.
std::string TextIn(Language language, const std::string& text,
                   const std::optional<Message>& message);
std::string TextIn(Language language, const std::vector<std::string>& texts,
                   const std::vector<std::optional<Message>>& messages, std::size_t i);

// A message's parts as JSON: a text each, or a message of its own as {"code", "parts"}; the
// context under "context". And back: the message of CODE with such parts; none when the code
// is not one of this version's (a text kept by another version) or the parts are not as
// PartsJson makes them.
nlohmann::json PartsJson(const Message& message);
std::optional<Message> StoredMessage(const std::string& code, const nlohmann::json& parts,
                                     int depth = 0);

// "job-000001": at least six digits, never cut.
std::string JobFolderName(std::int64_t number);

// The job as job.json holds it, and back; fields that are missing or of the wrong type keep
// their defaults. Every text has its message's code beside it: "cutOff" and "cutOffCode",
// and each note and legend line an object {"code", "text"} (a plain text, as an older
// job.json holds it, is read with no code).
nlohmann::json JobToJson(const StoredJob& job);
StoredJob JobFromJson(const nlohmann::json& json);
// The JSON text; bytes that are not UTF-8 become U+FFFD rather than an error.
std::string JsonText(const nlohmann::json& json, int indent = -1);

class JobStore {
  public:
    // Creates the folder when missing, takes its lock and reads the jobs it holds. Raises when
    // another store holds the folder, or when it is not the user's own: another user's, a
    // symbolic link, or one that others may write into.
    // Keeps the newest `keepJobs` jobs, and of those the newest that take `keepBytes` on
    // disk together (the newest job stays whatever it takes).
    // Makes a job's list entry once it has ended.
    // Makes a job's list entry once it has ended, in both languages.
    using Summarize = std::function<std::string(const StoredJob&, Language)>;

    JobStore(std::string folder, int keepJobs, Summarize summarize = {},
             std::int64_t keepBytes = std::int64_t{4} << 30);
    ~JobStore();
    JobStore(const JobStore&) = delete;
    JobStore& operator=(const JobStore&) = delete;

    // A new job, numbered on, with its folder created; a number whose folder is there already
    // (made behind the store's back) is skipped. Older jobs beyond the number to keep are
    // removed. Returns the job's number.
    std::int64_t Begin(const std::string& sender, double dotsPerMm);
    // Creates the file NAME in the job's folder (never one that is there, never through a
    // link) and returns its descriptor.
    int CreateJobFile(std::int64_t number, std::string_view name) const;
    // Changes the job in memory (the web view sees it at once).
    void Update(std::int64_t number, const std::function<void(StoredJob&)>& change);
    // Writes job.json of the job.
    void Save(std::int64_t number);
    // The job has ended: writes job.json, makes its list entry and keeps its labels on disk
    // only. Raises when job.json cannot be written (the labels then stay in memory).
    void End(std::int64_t number);
    // A copy of the job with its labels and their legends (read back from job.json once it
    // has ended); nullopt when there is no such job.
    std::optional<StoredJob> Find(std::int64_t number) const;

    std::string FolderOf(std::int64_t number) const;
    const std::string& Folder() const { return folder_; }

    // Calls `look` with the jobs, oldest first, while nothing changes them.
    void Look(const std::function<void(const std::map<std::int64_t, StoredJob>&)>& look) const;
    // Counts every change; the web view polls it.
    std::int64_t Version() const;

  private:
    void Load(std::int64_t number);
    void Prune();
    // Makes the entry and drops the labels from memory; under the lock.
    void Seal(StoredJob& job);

    std::string folder_;
    OpenFolder open_;
    int lockFd_ = -1;
    int keepJobs_;
    Summarize summarize_;
    std::int64_t keepBytes_;
    mutable std::mutex mutex_;
    std::map<std::int64_t, StoredJob> jobs_;
    std::int64_t next_ = 1;
    std::int64_t version_ = 0;
};

}  // namespace quern
