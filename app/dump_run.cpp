#include "app/dump_run.h"

#include "app/job_runner.h"
#include "commands/codes.h"
#include "commands/writer.h"
#include "dump/job_dump.h"
#include "fields/numtext.h"
#include "pictures/job_file_preview.h"
#include "platform/error.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

// A job shows its first label frame (or settings block) within this many bytes.
constexpr std::size_t kJobHeadBytes = 64 << 10;

// ESC "A": the start of a label frame or a settings block.
std::string FrameStart() {
    std::string bytes;
    AppendCommand(bytes, code::kLabelStart);
    return bytes;
}

class DumpSink final : public JobSink {
  public:
    explicit DumpSink(JobDump& dump) : dump_(dump) {}
    void Write(std::string_view bytes) override { dump_.Feed(bytes); }
    void Finish() override { dump_.Finish(); }

  private:
    JobDump& dump_;
};

}  // namespace

void DumpJob(JobRunner& job, std::ostream& out) {
    // Label N is the record of line N unless a header line, a choice of lines or copies
    // part them.
    const RecordOptions& records = job.recordOptions;
    const bool json = DataFormatOf(records, job.dataFileName) == DataFormat::kJsonLines;
    const bool header = !json && (records.header || job.commands.layout.headerLine);
    const bool labelsAreLines = !header && records.lines.empty() && records.copies == 1;
    JobDump dump(out, job.commands.layout.dotsPerMm, job.commands.layout.Code(), labelsAreLines);
    DumpSink sink(dump);
    job.Run(sink);
}

void DumpJobFile(const std::string& fileName, const DumpJobOptions& options, std::ostream& out) {
    JobFileReader file(fileName);
    const int dpi = options.dpi > 0 ? options.dpi : 203;
    const double dotsPerMm = RoundHalfAway(dpi / 25.4);
    JobDump dump(out, dotsPerMm, options.codePage, false);
    // The head of the file is held back until it shows a label frame: a file that is no job
    // at all (a text, a picture) is refused before anything is written.
    std::string head;
    bool known = options.force;
    const auto check = [&] {
        if (head.find(FrameStart()) == std::string::npos)
            throw QuernError(
                "Q604", {{"file", fileName}, {"bytes", static_cast<long long>(kJobHeadBytes)}});
        known = true;
        dump.Feed(head);
        head = std::string();
    };
    std::string_view piece;
    while (file.Next(piece)) {
        if (known) {
            dump.Feed(piece);
            continue;
        }
        head += piece;
        if (head.size() >= kJobHeadBytes)
            check();
    }
    if (!known)
        check();
    dump.Finish();
}

}  // namespace quern
