/*
 * Carries out the print service's requests on the engine: testing options, converting data,
 * counting, checking, picturing and sending labels, and asking for a printer's state. Each run
 * over a job builds its own job runner from the request, with the data in an anonymous memory
 * file, and drops both at the end, so runs share no state here. Converting the options does not
 * report bad values, so BadOption has to pass them first. While a job is sent, its sink is wrapped
 * in one that asks the progress callback between pieces whether to go on.
 */
#include "app/service_runs.h"

#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/check_run.h"
#include "app/job_runner.h"
#include "app/service_pictures.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/printsystem.h"
#include "platform/text/codepage.h"
#include "printers/destination.h"
#include "printers/ipp.h"
#include "records/record_source.h"

namespace quern {

namespace {

// A check draws its labels on at most this many threads: the printers' workers check at once.
constexpr unsigned kCheckThreads = 4;
// The findings a job keeps (the count says how many there were).
constexpr std::size_t kFindingsKept = 1000;

// A file descriptor closed with its holder.
class OwnedFd {
  public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

// A folder of the temporary folder, removed with its holder.
class ScratchFolder {
  public:
    ScratchFolder() {
        // mkdtemp writes the chosen name over the six X's, so it needs a buffer it may change.
        std::string pattern = (std::filesystem::temp_directory_path() / "quern-serve-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            throw QuernError("Q902", {{"call", "mkdtemp"}, {"reason", std::strerror(errno)}});
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload reports a failed removal without throwing from the destructor;
        // such a failure is ignored.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// The data bytes in a file without a name, read as the spool of a stream is.
int DataFile(const std::string& data) {
    const int fd = ::memfd_create("quern-job-data", MFD_CLOEXEC);
    if (fd < 0)
        throw QuernError("Q902", {{"call", "memfd_create"}, {"reason", std::strerror(errno)}});
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close may change errno, so the write's error is saved first.
            const int err = errno;
            ::close(fd);
            throw QuernError("Q902", {{"call", "write"}, {"reason", std::strerror(err)}});
        }
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

// Takes options that BadOption has passed: here any format but jsonl reads as text, and a range
// that does not parse becomes an empty list instead of an error.
RecordOptions RecordOptionsOf(const JobRunOptions& o) {
    RecordOptions r;
    r.format = o.dataFormat == "jsonl" ? DataFormat::kJsonLines : DataFormat::kText;
    r.header = o.header;
    r.copies = o.copies;
    if (!o.recordsRange.empty())
        r.lines = ParseLineRanges(o.recordsRange).value_or(std::vector<LineRange>{});
    if (!o.now.empty())
        r.now = ParseClock(o.now);
    return r;
}

// A job of the service made ready as `quern -o FILE LAYOUT DATA` makes it: no print queue is
// looked up, so the layout's resolution and queue are as for a file.
struct ServiceJobRun {
    // The layout loads only after the code page, the program folder and any extra environment are
    // in place, because the environment is moved into the runner first. If loading throws, the
    // members already built are destroyed, which closes the data file.
    explicit ServiceJobRun(const JobInput& input, const LabelEnvironment& extra = {})
        : data(DataFile(input.data)) {
        LabelEnvironment env = extra;
        env.codePage = CodePage(input.options.codePage);
        env.programFolder = ProgramFolder();
        job.emplace(std::move(env));
        job->commands.layout.LoadFromIni(input.layoutPath);
        job->dataFileName = "data";
        job->dataSpool = data.Get();
        job->title = input.title;
        job->recordOptions = RecordOptionsOf(input.options);
    }
    // Declared before the runner, so it is closed only after the runner is gone; the runner is
    // given just the descriptor's number.
    OwnedFd data;
    std::optional<JobRunner> job;
};

// Appends the job to a file (file:PATH), for tests and for a printer that is a device file.
class AppendSink final : public JobSink {
  public:
    explicit AppendSink(const std::string& path) : path_(path) {
        // O_APPEND keeps what earlier jobs wrote; a job stopped part way leaves the bytes already
        // written.
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw QuernError("Q201", {{"file", path}, {"reason", std::strerror(errno)}});
    }
    ~AppendSink() override { ::close(fd_); }
    void Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw QuernError("Q207", {{"file", path_}, {"reason", std::strerror(errno)}});
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void Finish() override {
        // fsync gives EINVAL for files that cannot be synced, such as some devices; that is not a
        // failure of the job.
        if (::fsync(fd_) != 0 && errno != EINVAL)
            throw QuernError("Q207", {{"file", path_}, {"reason", std::strerror(errno)}});
    }

  private:
    std::string path_;
    int fd_ = -1;
};

// Hands the labels done to the service's progress; stops the job when it says so.
struct ProgressRelay {
    const SendProgress& progress;
    std::int64_t done = 0;

    void Ask() const {
        // A false answer ends the job by exception, out of whichever Write or progress call asked.
        if (!progress(done))
            throw QuernError("Q938", {{"labels", done}});
    }
    static std::int64_t Report(void* self, std::int64_t done, std::uint64_t, bool) {
        auto& relay = *static_cast<ProgressRelay*>(self);
        relay.done = done;
        relay.Ask();
        return done + 1;
    }
};

// Hands the job on in small pieces and asks between them whether to go on, so that a cancel
// or a stop reaches a job even while a slow printer takes a block of it.
class AskingSink final : public JobSink {
  public:
    static constexpr std::size_t kPiece = std::size_t{16} << 10;

    AskingSink(JobSink& next, const ProgressRelay& relay) : next_(next), relay_(relay) {}
    // A 40 KiB block goes out as 16, 16 and 8 KiB, with an ask after each of the first two pieces;
    // a block of at most 16 KiB is passed on without one. When Ask throws, the rest of the block
    // is not sent.
    void Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const std::string_view piece = bytes.substr(0, kPiece);
            next_.Write(piece);
            bytes.remove_prefix(piece.size());
            if (!bytes.empty())
                relay_.Ask();
        }
    }
    void Finish() override { next_.Finish(); }
    int JobId() const override { return next_.JobId(); }

  private:
    JobSink& next_;
    const ProgressRelay& relay_;
};

class EngineRuns final : public ServiceRuns {
  public:
    std::optional<std::string> BadOption(const JobRunOptions& o) override {
        if (o.dataFormat != "text" && o.dataFormat != "jsonl")
            return "data_format";
        if (o.copies < 1 || o.copies > kMaxCopies)
            return "copies";
        if (!o.recordsRange.empty() && !ParseLineRanges(o.recordsRange))
            return "records_range";
        if (!o.now.empty() && !ParseClock(o.now))
            return "now";
        if (!CodePageKnown(o.codePage))
            return "codepage";
        return std::nullopt;
    }

    std::string EncodeData(const std::string& text, const std::string& codePage) override {
        // JSON's strings are well-formed UTF-8 already.
        const CodePage page(codePage);
        // No conversion is needed for a UTF-8 page, nor for pure ASCII where the page keeps ASCII
        // as it is; every byte of a longer UTF-8 character has its top bit set.
        if (page.CharKind() == CodePage::Kind::Utf8 ||
            (page.AsciiIsSame() &&
             std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })))
            return text;
        iconv_t cd = ::iconv_open(codePage.c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw QuernError("Q921", {{"field", "codepage"}, {"reason", codePage}});
        // Room for four output bytes per input byte plus 16: 10 bytes of text get 56. The unused
        // tail is cut off after the conversion.
        std::string out(text.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* to = out.data();
        std::size_t toLeft = out.size();
        const std::size_t done = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        ::iconv_close(cd);
        // iconv stops at a character it cannot convert and counts it in inLeft, so the size less
        // inLeft is that character's byte offset: two letters followed by an unknown 3-byte
        // character leave 3, which gives byte 2.
        if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
            throw QuernError(
                "Q921",
                {{"field", "data"},
                 {"reason", Message("svc-reason-not-in-codepage",
                                    {{"byte", text.size() - inLeft}, {"codepage", codePage}})}});
        }
        out.resize(out.size() - toLeft);
        return out;
    }

    void LoadLayout(const std::string& layoutPath) override {
        LabelLayout layout{LabelEnvironment{}};
        layout.LoadFromIni(layoutPath);
    }

    std::int64_t CountLabels(const JobInput& input) override {
        ServiceJobRun run(input);
        RecordSource records = run.job->OpenRecords(run.job->recordOptions.copies);
        std::int64_t n = 0;
        while (records.Next())
            ++n;
        return n;
    }

    CheckOutcome Check(const JobInput& input) override {
        const ScratchFolder scratch;
        const std::string report = scratch.Path() + "/report.jsonl";
        LabelEnvironment env;
        // These have to be set before the run is built, since its constructor loads the layout
        // with this environment.
        env.reportFile = OutputFileIdentity(report);
        env.reportName = report;
        ServiceJobRun run(input, env);
        CheckOptions options;
        options.reportPath = report;
        // hardware_concurrency may return 0 for unknown, which becomes 1 thread; 2 gives 2 and 16
        // gives 4.
        options.workers =
            std::min(kCheckThreads, std::max(1u, std::thread::hardware_concurrency()));
        // A stream without a buffer discards what the check prints; the findings are read from the
        // report instead.
        std::ostream silent(nullptr);
        const CheckTotals totals = CheckJob(*run.job, options, silent);
        CheckOutcome outcome;
        outcome.labels = totals.labels;
        outcome.findingCount = totals.FindingCount();
        nlohmann::json findings = nlohmann::json::array();
        std::ifstream lines(report, std::ios::binary);
        std::string line;
        while (std::getline(lines, line) && findings.size() < kFindingsKept) {
            // With exceptions off, a line that is not JSON gives a discarded value, which is no
            // object and is passed over; so is an object without a code.
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("code"))
                findings.push_back(std::move(j));
        }
        // Invalid UTF-8 in a finding is replaced; the default handler would throw.
        outcome.findings = findings.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return outcome;
    }

    std::optional<std::string> LabelPng(const JobInput& input, std::int64_t number) override {
        // Declared first so that the folder outlives the run; the PNG is in memory before the
        // folder is removed.
        const ScratchFolder scratch;
        ServiceJobRun run(input);
        return DrawJobLabel(*run.job, number, scratch.Path() + "/labels");
    }

    SendOutcome Send(const JobInput& input, const std::string& destination,
                     const SendProgress& progress) override {
        ServiceJobRun run(input);
        JobRunner& job = *run.job;
        ProgressRelay relay{progress};
        job.SetProgress(&ProgressRelay::Report, &relay);
        SendOutcome outcome;
        // The order decides: the file prefix is tested first, then a direct printer destination,
        // and anything else is taken as a queue name. Status sorts destinations the same way.
        if (destination.starts_with("file:")) {
            AppendSink sink(destination.substr(5));
            AskingSink asking(sink, relay);
            job.Run(asking);
        } else if (LooksLikeDestination(destination)) {
            ParsedDestination parsed = ParseDestination(destination);
            if (!parsed.destination)
                throw QuernError(*parsed.mistake);
            DirectOptions options;
            options.title = input.title;
            std::unique_ptr<DirectJob> sink = StartDirectJob(*parsed.destination, options);
            AskingSink asking(*sink, relay);
            job.Run(asking);
            outcome.printerJobId = sink->JobName();
        } else {
            // Declared before the sink, so that the print system is still there when the sink is
            // destroyed.
            const std::unique_ptr<PrintSystem> queues = MakeCupsPrintSystem();
            std::unique_ptr<JobSink> sink = queues->StartJob(destination, input.title);
            AskingSink asking(*sink, relay);
            job.Run(asking);
            if (sink->JobId() > 0)
                outcome.printerJobId = std::to_string(sink->JobId());
        }
        outcome.labels = job.labelsRun;
        return outcome;
    }

    std::optional<PrinterStatus> Status(const std::string& destination) override {
        DirectOptions options;
        options.timeout = kStatusPatience;
        // A file has no state to ask for, so the answer is none, not an error.
        if (destination.starts_with("file:"))
            return std::nullopt;
        if (LooksLikeDestination(destination)) {
            ParsedDestination parsed = ParseDestination(destination);
            if (!parsed.destination)
                throw QuernError(*parsed.mistake);
            return QueryStatus(*parsed.destination, options);
        }
        return QueueStatus(destination, options);
    }
};

}  // namespace

std::unique_ptr<ServiceRuns> MakeServiceRuns() {
    return std::make_unique<EngineRuns>();
}

}  // namespace quern
