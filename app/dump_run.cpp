/*
 * Turns a job into readable text through JobDump, either from a layout's job as it is built or
 * from a job file read in blocks. For the first, DumpSink stands where a printer would, so
 * JobRunner runs as usual.
 */
#include "app/dump_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/job_runner.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/printsystem.h"
#include "preview/job_dump.h"

namespace quern {

namespace {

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
    JobDump dump(out, job.commands.layout.dotsPerMm, job.commands.layout.Code(), true);
    DumpSink sink(dump);
    job.Run(sink);
}

// Reads blocks of 64 KiB, so the file's size does not matter.
void DumpJobFile(const std::string& fileName, int dpi, const CodePage& codePage,
                 std::ostream& out) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        if (!FileExists(fileName))
            throw QuernError("找不到工作檔 " + fileName);
        throw QuernError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    // Rounds to whole dots per millimetre: 203 / 25.4 = 7.99 gives 8, and 300 gives 12.
    const double dotsPerMm = static_cast<int>((dpi > 0 ? dpi : 203) / 25.4 + 0.5);
    JobDump dump(out, dotsPerMm, codePage, false);
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0)
            dump.Feed(std::string_view(buffer.data(), n));
        // A short read means the end or an error, and only ferror tells them apart.
        if (n < buffer.size()) {
            if (std::ferror(file))
                throw QuernError("Read error on \"" + fileName + "\". " + std::strerror(errno));
            break;
        }
    }
    dump.Finish();
}

}  // namespace quern
