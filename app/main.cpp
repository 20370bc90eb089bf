// quern: prints a label job from a layout file and a data file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/check_run.h"
#include "app/command_line.h"
#include "app/direct_run.h"
#include "app/dump_run.h"
#include "app/job_runner.h"
#include "app/module_loader.h"
#include "app/module_tables.h"
#include "app/output_guard.h"
#include "app/preview_run.h"
#include "fields/numtext.h"
#include "pictures/contact_sheet.h"
#include "pictures/job_file_preview.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/printsystem.h"
#include "platform/signals.h"
#include "platform/text/codepage.h"
#include "printers/destination.h"
#include "records/record_reader.h"
#include "virtual_printer/virtual_printer.h"

namespace {

using namespace quern;

// The layout or data file of the command line: a blank argument counts as missing; a name
// without a "/" is looked for in the program's folder, then in the current folder. Raises
// NOTFOUND, the name and the places looked at when it is in neither.
std::string FindInputFile(const std::string& arg, const char* fallback, const std::string& folder,
                          MessageId notFound) {
    const std::string name = Trim(arg).empty() ? std::string(fallback) : arg;
    const FileLookup file =
        FindFile(name, name.find('/') == std::string::npos ? std::vector<std::string>{folder, ""}
                                                           : std::vector<std::string>{""});
    if (!file.Found())
        throw QuernError(notFound, {{"name", FileNamePart(name)}, {"places", file.TriedText()}});
    return file.path;
}

// The queue for a layout without Device=: PRINTER, then LPDEST, then the system's default.
std::string DefaultQueue(PrintSystem& printers) {
    for (const char* variable : {"PRINTER", "LPDEST"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset: PRINTER= with LPDEST=lp2 gives lp2.
        if (value != nullptr && *value != '\0')
            return value;
    }
    return printers.DefaultPrinter();
}

// One line on standard error while a long job runs, when standard error is a terminal: the
// labels done, how much of the data file is read (when its size is known) and the rate. The
// runner asks for the next report only after the labels expected in a fifth of a second, so
// the clock is read a few times a second, not for every label.
struct Progress {
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t kFewHundred = 300;  // shorter jobs show nothing
    static constexpr std::chrono::milliseconds kInterval{200};

    // The base of the average rate. It must stay declared before shown and checked, which are
    // initialized from it in order of declaration.
    Clock::time_point start = Clock::now();
    Clock::time_point shown = start;
    // The time of the last call, with checkedDone its label count. Both move on with each call,
    // while shown moves only when the line is drawn.
    Clock::time_point checked = start;
    std::int64_t checkedDone = 0;
    // How many labels to let pass before the next call. It starts at 1 and can at most double per
    // call.
    std::int64_t step = 1;
    std::uint64_t dataBytes = 0;  // 0: not known (not a regular file)
    // Set once a line has been drawn, so that the destructor knows there is one to end.
    bool any = false;

    // Static with a context pointer, so that it can be handed to SetProgress as a plain function.
    // The return value is the label count at which the next call is wanted.
    static std::int64_t Report(void* self, std::int64_t done, std::uint64_t bytesTaken,
                               bool finished) {
        auto& p = *static_cast<Progress*>(self);
        const auto now = Clock::now();
        // The finished call skips the waiting time so that the last figures shown are the final
        // ones, but a job of 300 labels or fewer still shows nothing.
        if (done > kFewHundred && (finished || now - p.shown >= kInterval))
            p.Show(now, done, bytesTaken);
        // The labels of the next interval at the rate since the last look, at most twice the
        // last step, so that one quick stretch does not put the next look off for long.
        const double window = std::chrono::duration<double>(now - p.checked).count();
        // Two calls can fall on the same clock reading. The window is then 0, and the step doubles
        // instead of dividing by it.
        const double perInterval =
            window > 0 ? static_cast<double>(done - p.checkedDone) *
                             std::chrono::duration<double>(kInterval).count() / window
                       : static_cast<double>(2 * p.step);
        // If the first call comes at 1 label after 1 ms, the rate gives 200 labels per interval,
        // but the limit of twice the step makes it 2 and the next call is due at 3. The lower
        // limit of 1 matters for slow jobs: 2 labels a second give 0.4, cut to 0, and without it
        // the returned count would not move past done.
        p.step = std::clamp<std::int64_t>(static_cast<std::int64_t>(perInterval), 1, 2 * p.step);
        p.checked = now;
        p.checkedDone = done;
        return done + p.step;
    }

    void Show(Clock::time_point now, std::int64_t done, std::uint64_t bytesTaken) {
        shown = now;
        any = true;
        const double seconds = std::chrono::duration<double>(now - start).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const auto whole = [](double value) { return static_cast<long long>(std::lround(value)); };
        std::string line;
        if (dataBytes > 0) {
            const double percent = 100.0 * static_cast<double>(std::min(bytesTaken, dataBytes)) /
                                   static_cast<double>(dataBytes);
            line = Message("progress", {{"labels", static_cast<long long>(done)},
                                        {"percent", whole(percent)},
                                        {"rate", whole(rate)}})
                       .Text();
        } else {
            line = Message("progress-stream",
                           {{"labels", static_cast<long long>(done)}, {"rate", whole(rate)}})
                       .Text();
        }
        std::fprintf(stderr, "\r%s ", line.c_str());
        std::fflush(stderr);
    }
    // Ends the progress line, when one was shown, so that the next line starts afresh.
    void Close() {
        if (any)
            std::fputc('\n', stderr);
        any = false;
    }
    ~Progress() { Close(); }
};

// Where the job went and how many labels it had, as said on success: a file or device by its
// path, standard output by name, a queue by its name and the server's number of the job, the
// preview's folder when it went nowhere else.
std::string DoneText(const CommandLine& c, const JobRunner& job) {
    if (c.toOutput || job.queueRun.empty()) {
        // A preview that prints nothing went to its folder only.
        const std::string destination = !c.toOutput       ? c.preview.folder
                                        : c.output == "-" ? Message("standard-output").Text()
                                                          : c.output;
        return Message(job.labelsRun == 1 ? MessageId("done-file-one") : MessageId("done-file"),
                       {{"labels", job.labelsRun}, {"destination", destination}})
            .Text();
    }
    return Message(
               job.labelsRun == 1 ? MessageId("done-queue-one") : MessageId("done-queue"),
               {{"labels", job.labelsRun}, {"destination", job.queueRun}, {"job", job.queueJobId}})
        .Text();
}

// The runs that draw, check, dump and serve labels, from their module.
const ModeRuns& Modes() {
    return ModuleTableOf<ModeRuns>(kModesModule, kModesEntry);
}

// A layout's job made ready as the command line asks, with the files and queues it runs on.
struct LayoutJob {
    explicit LayoutJob(const CommandLine& c);

    std::unique_ptr<PrintSystem> printers;  // none when nothing goes to a queue
    // The queues of a list of printers (-o, -P) that names any; the layout does not look
    // its printer up among them.
    std::unique_ptr<PrintSystem> poolQueues;
    std::string dataFile;  // "-": standard input
    std::optional<JobRunner> job;
    // A check that allows a print run reads the records twice; a stream gives them once, so
    // the check reads them from a spool and the print run reads the same spool.
    std::optional<DataSpool> spool;
};

LabelEnvironment EnvironmentOf(const CommandLine& c, const std::string& programFolder,
                               PrintSystem* printers) {
    LabelEnvironment env;
    env.codePage = CodePage(c.codePage);
    env.printers = printers;
    env.dpi = c.dpi;
    if (c.toOutput) {
        env.outputFile = OutputFileIdentity(c.output);
        env.outputName = c.output;
    }
    const std::string& report = c.checkOptions.reportPath;
    if (!report.empty()) {
        env.reportFile = OutputFileIdentity(report);
        env.reportName = report;
    }
    env.programFolder = programFolder;
    env.queue = c.queue;
    if (printers != nullptr)
        env.defaultQueue = DefaultQueue(*printers);
    // A folder to write every image drawn on the host to, as PNG files, for a look.
    if (const char* dir = std::getenv("QUERN_DEBUG_PNG_DIR"))
        env.debugPngDir = dir;
    return env;
}

LayoutJob::LayoutJob(const CommandLine& c) {
    // Runs that print nothing look no queue up.
    const bool previewOnly =
        (!c.preview.folder.empty() || c.dump || c.check) && !c.toOutput && !c.print;
    const std::vector<std::string>& pool = c.direct.destinations;
    if (!pool.empty()) {
        if (std::any_of(pool.begin(), pool.end(),
                        [](const std::string& d) { return !LooksLikeDestination(d); }))
            poolQueues = MakeCupsPrintSystem();
    } else if (!c.toOutput && !previewOnly) {
        printers = MakeCupsPrintSystem();
    }

    const std::string folder = ProgramFolder();
    const std::string layout = FindInputFile(c.layout, "SET.INI", folder, "Q101");
    dataFile = c.data == "-" ? c.data : FindInputFile(c.data, "BARCODE.TXT", folder, "Q102");

    const std::vector<std::string> inputs = {layout, dataFile == "-" ? "/dev/stdin" : dataFile};
    if (c.toOutput)
        RefuseOutputOverInputs(c.output, inputs);
    if (!c.checkOptions.reportPath.empty())
        RefuseReportOverInputs(c.checkOptions.reportPath, inputs);
    if (!c.preview.folder.empty()) {
        for (const std::string& input : inputs)
            Modes().refuseInputInPreviewFolder(input, c.preview.folder);
    }

    job.emplace(EnvironmentOf(c, folder, printers.get()));
    job->commands.layout.LoadFromIni(layout);
    job->dataFileName = dataFile;
    job->title = c.title;
    job->recordOptions = c.records;
    // A pool may start the job over on its next printer, and copies read the records once
    // more for each copy.
    const bool rereads = (c.check && (c.toOutput || c.direct.fromOutput || c.print)) ||
                         pool.size() > 1 || c.records.copies > 1;
    if (rereads && IsDataStream(dataFile)) {
        spool.emplace(dataFile);
        job->dataSpool = spool->File();
    }
}

// Prints the job on the queue or into --output, drawing its labels too with --preview.
int Print(const CommandLine& c, LayoutJob& run) {
    Progress progress;
    if (!c.quiet && ::isatty(STDERR_FILENO)) {
        struct stat st {};
        if (::stat(run.dataFile.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            progress.dataBytes = static_cast<std::uint64_t>(st.st_size);
        run.job->SetProgress(&Progress::Report, &progress);
    }
    if (!c.preview.folder.empty()) {
        Modes().runPreviewedJob(*run.job, c.preview,
                                c.toOutput ? OpenOutputSink(c.output) : nullptr, nullptr);
    } else if (c.toOutput) {
        std::unique_ptr<JobSink> sink = OpenOutputSink(c.output);
        run.job->Run(*sink);
    } else if (c.direct.Asked()) {
        // Which printer took the job is said unless -q.
        std::ostream silent(nullptr);
        std::ostream& said = c.quiet ? silent : std::cout;
        if (!c.direct.destinations.empty()) {
            return RunOnDestinations(*run.job, c.direct, c.direct.destinations,
                                     run.poolQueues.get(), said);
        }
        return RunOnDestinations(*run.job, c.direct, {run.job->QueueOf(*run.printers)},
                                 run.printers.get(), said);
    } else {
        run.job->RunOnQueue(*run.printers);
    }
    progress.Close();
    if (!c.quiet && (c.toOutput || run.job->labelsRun > 0 || !run.job->queueRun.empty()))
        std::cerr << "quern: " << DoneText(c, *run.job) << "\n";
    return 0;
}

int RunPrint(CommandLine& c) {
    LayoutJob run(c);
    return Print(c, run);
}

// The exit status of a check that found something: not an error of the run.
constexpr int kCheckFoundSomething = 3;

int RunCheck(CommandLine& c) {
    LayoutJob run(c);
    // The preview folder shows the labels as checked; a print run after the check does not
    // draw them again.
    c.checkOptions.previewFolder = c.preview.folder;
    c.checkOptions.previewTitle = std::string(FileNamePart(run.dataFile));
    c.preview.folder.clear();
    // A job that goes to standard output keeps it to itself.
    std::ostream& findings = c.toOutput && c.output == "-" ? std::cerr : std::cout;
    const CheckTotals totals = Modes().checkJob(*run.job, c.checkOptions, findings);
    const std::int64_t found = Modes().findingCount(totals);
    if (found > 0) {
        if (c.toOutput || c.direct.fromOutput || c.print) {
            // The summary says what became of the job that was asked for.
            std::string asked = c.toOutput ? c.output : Message("queue-destination").Text();
            if (c.direct.fromOutput) {
                asked.clear();
                for (const std::string& d : c.direct.destinations)
                    asked += (asked.empty() ? "" : ",") + d;
            }
            findings << Message("Q702", {{"output", asked}, {"count", found}}).Text() << "\n";
            findings.flush();
        }
        return kCheckFoundSomething;
    }
    if (!c.toOutput && !c.direct.fromOutput && !c.print)
        return 0;
    return Print(c, run);
}

int RunDump(CommandLine& c) {
    LayoutJob run(c);
    Modes().dumpJob(*run.job, std::cout);
    return 0;
}

int RunListPrinters(CommandLine&) {
    const std::unique_ptr<PrintSystem> printers = MakeCupsPrintSystem();
    // One queue a line; the default queue's line has a second field, "default".
    const std::string defaultQueue = printers->DefaultPrinter();
    for (const auto& name : printers->PrinterNames())
        std::cout << name << (name == defaultQueue ? "\tdefault\n" : "\n");
    if (!std::cout.flush())
        throw QuernError("Q207", {{"file", "-"}, {"reason", std::strerror(errno)}});
    return 0;
}

int RunStatus(CommandLine& c) {
    return ShowPrinterStatus(c.direct, std::cout);
}

int RunPreviewJob(CommandLine& c) {
    Modes().refuseInputInPreviewFolder(c.preview.jobFile == "-" ? "/dev/stdin" : c.preview.jobFile,
                                       c.preview.folder);
    c.preview.dpi = c.dpi;
    c.preview.codePage = CodePage(c.codePage);
    Modes().previewJobFile(c.preview);
    return 0;
}

int RunDumpJob(CommandLine& c) {
    Modes().dumpJobFile(c.dumpJob, {c.dpi, CodePage(c.codePage), c.force}, std::cout);
    return 0;
}

int RunVirtualPrinter(CommandLine& c) {
    c.printer.preview = c.preview;
    c.printer.preview.dpi = c.dpi;
    c.printer.preview.codePage = CodePage(c.codePage);
    Modes().serveVirtualPrinter(c.printer);
    return 0;
}

// The run of each program mode; its exit status.
int Run(ProgramMode mode, CommandLine& c) {
    switch (mode) {
        case ProgramMode::kListen:
            return RunVirtualPrinter(c);
        case ProgramMode::kDumpJob:
            return RunDumpJob(c);
        case ProgramMode::kPreviewJob:
            return RunPreviewJob(c);
        case ProgramMode::kListPrinters:
            return RunListPrinters(c);
        case ProgramMode::kStatus:
            return RunStatus(c);
        case ProgramMode::kDump:
            return RunDump(c);
        case ProgramMode::kCheck:
            return RunCheck(c);
        case ProgramMode::kPrint:
            return RunPrint(c);
    }
    return RunPrint(c);
}

int Main(int argc, char** argv) {
    // `quern serve ...`: the print service, with its own options, from its module.
    if (argc > 1 && std::string_view(argv[1]) == "serve") {
        try {
            return ModuleTableOf<ServeCalls>(kServeModule, kServeEntry).serve(argc - 1, argv + 1);
        } catch (const std::exception& e) {
            std::cerr << "quern: " << MessageOf(e).CodedText() << "\n";
            return 1;
        }
    }
    ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (!parsed.run) {
        if (parsed.stop.status != 2) {
            std::cout << parsed.stop.text;
            return parsed.stop.status;
        }
        std::cerr << "quern: " << parsed.stop.mistake->CodedText() << "\n"
                  << Message("try-help").Text() << "\n";
        return 2;
    }
    try {
        return Run(ModeOf(*parsed.run), *parsed.run);
    } catch (const std::exception& e) {
        // A run stopped by a signal ends as is usual for one: 128 + its number.
        if (const int signal = StopSignal()) {
            std::cerr << "quern: " << StopMessage(signal).CodedText() << "\n";
            return 128 + signal;
        }
        std::cerr << "quern: " << MessageOf(e).CodedText() << "\n";
        const auto* status = dynamic_cast<const StatusError*>(&e);
        return status != nullptr ? status->Status() : 1;
    }
}
// The message catalogues: the build's own beside the program, else the installed ones.
std::string LocaleFolder() {
    const std::string folder = ProgramFolder();
    if (FileExists(folder + "locale/en/LC_MESSAGES/quern.mo"))
        return folder + "locale";
    return folder + "../" + QUERN_LOCALEDIR;
}

}  // namespace

// The order matters: signal handling is in place before any work starts, and the messages are set
// up before Main, whose option errors already go through Tr.
int main(int argc, char** argv) {
    quern::InstallSignalHandling();
    quern::SetUpMessages(LocaleFolder());
    return Main(argc, argv);
}
