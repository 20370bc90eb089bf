// quern: prints a label job from a layout file and a data file.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/check_run.h"
#include "app/dump_run.h"
#include "app/job_runner.h"
#include "app/output_guard.h"
#include "app/previewed_job.h"
#include "app/records.h"
#include "app/virtual_printer.h"
#include "fields/numtext.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/printsystem.h"
#include "platform/signals.h"
#include "preview/contactsheet.h"
#include "preview/previewjob.h"

namespace {

using namespace quern;

constexpr const char* kUsage =
    "Usage: quern [OPTIONS] [LAYOUT [DATA]]\n"
    "Prints one label per record of DATA (default BARCODE.TXT; \"-\" is standard input) as\n"
    "LAYOUT (default SET.INI) describes it. Names without a \"/\" are looked for in the\n"
    "program's folder, then in the current folder.\n"
    "\n"
    "  -o, --output PATH     write the job to PATH (a file or a device such as /dev/usb/lp0;\n"
    "                        \"-\" is standard output) instead of sending it to a print queue\n"
    "  -d, --dpi N           printer resolution in dots per inch, 100 to 1200 (default with\n"
    "                        --output: 203; with a print queue it overrides what the queue\n"
    "                        reports)\n"
    "      --codepage NAME   code page of the layout, the data and every text (default CP950)\n"
    "  -P, --printer QUEUE   send the job to QUEUE, whatever the layout's Device= names\n"
    "                        (default: Device=, else $PRINTER, $LPDEST, the default queue)\n"
    "      --title TEXT      the job's name in the print queue (default: the queue's name)\n"
    "      --list-printers   print the names of the print queues, one a line (the default\n"
    "                        queue's line adds a TAB and \"default\"), and exit\n"
    "      --preview DIR     also draw every label as a picture into DIR (label-00001.png, ...,\n"
    "                        index.html); without --output nothing is printed\n"
    "      --preview-job FILE DIR\n"
    "                        draw the labels of an existing job file (\"-\": standard input)\n"
    "                        into DIR\n"
    "      --label-size WxH  label size in millimetres for --preview-job and --listen when the\n"
    "                        job does not set it (default 100x60)\n"
    "      --listen [ADDRESS:]PORT\n"
    "                        be a virtual printer: take every connection to PORT (address\n"
    "                        default 127.0.0.1) as one raw job, keep it in --preview DIR\n"
    "                        (DIR/job-000001/job.prn, ...) and draw its labels there as it\n"
    "                        arrives; runs until SIGINT or SIGTERM\n"
    "      --http [ADDRESS:]PORT\n"
    "                        the virtual printer's web view and JSON API (default 127.0.0.1:8631)\n"
    "      --idle-timeout S  a job ends after S seconds without data (default 5)\n"
    "      --keep N          keep the newest N jobs (default 1000)\n"
    "      --max-job-bytes N cut a job off after N bytes (default 67108864)\n"
    "      --max-labels N    draw at most N labels of a job (default 1000)\n"
    "      --max-picture-bytes N\n"
    "                        stop drawing a job's labels when its pictures take N bytes\n"
    "                        (default 268435456)\n"
    "      --keep-bytes N    keep the newest jobs that take N bytes on disk together\n"
    "                        (default 4294967296)\n"
    "      --max-connections N\n"
    "                        receive at most N jobs at once (default 16)\n"
    "      --connection-time S\n"
    "                        cut a job off after S seconds (default 600)\n"
    "      --check           build, draw and check every label; nothing is printed unless\n"
    "                        --output or --print is given too, and then only when every\n"
    "                        label is clean. One line a finding, a summary at the end\n"
    "      --report FILE     with --check: also write the findings to FILE as JSON Lines\n"
    "      --print           with --check: print on the layout's queue when the check is clean\n"
    "      --dump            write the job as readable text, one line a command; nothing is\n"
    "                        printed\n"
    "      --dump-job FILE   write an existing job file (\"-\": standard input) as readable\n"
    "                        text; a file that holds no label frame is refused\n"
    "      --force           with --dump-job: write a file that does not look like a job too\n"
    "  -q, --quiet           no progress display\n"
    "  -h, --help            this help\n"
    "      --version         version\n";

struct Options {
    std::string output;
    bool toOutput = false;
    int dpi = 0;
    std::string codePage = "CP950";
    bool listPrinters = false;
    bool quiet = false;
    std::string layout;
    std::string data;
    std::string queue;
    std::string title;
    PreviewRequest preview;
    bool listen = false;
    VirtualPrinterOptions printer;
    bool check = false;
    bool print = false;
    CheckOptions checkOptions;
    bool dump = false;
    std::string dumpJob;
    bool force = false;
};

int UsageError(const std::string& message) {
    std::cerr << "quern: " << message << "\n" << Tr("請執行 'quern --help' 查看用法。") << "\n";
    return 2;
}

int InvalidValue(const char* option, const char* value) {
    return UsageError(Tr("無效的 --") + std::string(option) + Tr(" 值 '") + value + "'");
}

// The layout or data file of the command line: a blank argument counts as missing; a name
// without a "/" is looked for in the program's folder, then in the current folder. Raises
// NOTFOUND, the name and the places looked at when it is in neither.
std::string FindInputFile(const std::string& arg, const char* fallback, const std::string& folder,
                          const char* notFound) {
    const std::string name = Trim(arg).empty() ? std::string(fallback) : arg;
    const FileLookup file =
        FindFile(name, name.find('/') == std::string::npos ? std::vector<std::string>{folder, ""}
                                                           : std::vector<std::string>{""});
    if (!file.Found())
        throw QuernError(Tr(notFound) + std::string(FileNamePart(name)) + file.TriedText());
    return file.path;
}

// Whether two outputs are one file (by any name), or one name for a file not there yet: one
// would replace the other.
bool SameOutput(const std::string& a, const std::string& b) {
    const auto id = [](const std::string& path) {
        return path == "-" ? OutputFileIdentity(path) : IdentityOf(path);
    };
    if (a == b)
        return true;
    if (const auto first = id(a); first && first == id(b))
        return true;
    if (a == "-" || b == "-")
        return false;
    const auto place = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    };
    return place(a) == place(b);
}

// The queue for a layout without Device=: PRINTER, then LPDEST, then the system's default.
std::string DefaultQueue(PrintSystem& printers) {
    for (const char* variable : {"PRINTER", "LPDEST"}) {
        const char* value = std::getenv(variable);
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

    Clock::time_point start = Clock::now();
    Clock::time_point shown = start;
    Clock::time_point checked = start;
    std::int64_t checkedDone = 0;
    std::int64_t step = 1;
    std::uint64_t dataBytes = 0;  // 0: not known (not a regular file)
    bool any = false;

    static std::int64_t Report(void* self, std::int64_t done, std::uint64_t bytesTaken,
                               bool finished) {
        auto& p = *static_cast<Progress*>(self);
        const auto now = Clock::now();
        if (done > kFewHundred && (finished || now - p.shown >= kInterval))
            p.Show(now, done, bytesTaken);
        // The labels of the next interval at the rate since the last look, at most twice the
        // last step, so that one quick stretch does not put the next look off for long.
        const double window = std::chrono::duration<double>(now - p.checked).count();
        const double perInterval =
            window > 0 ? static_cast<double>(done - p.checkedDone) *
                             std::chrono::duration<double>(kInterval).count() / window
                       : static_cast<double>(2 * p.step);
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
        if (dataBytes > 0) {
            const double percent = 100.0 * static_cast<double>(std::min(bytesTaken, dataBytes)) /
                                   static_cast<double>(dataBytes);
            std::fprintf(stderr, "\r%lld labels, %.0f%% of the data, %.0f labels/s ",
                         static_cast<long long>(done), percent, rate);
        } else {
            std::fprintf(stderr, "\r%lld labels, %.0f labels/s ", static_cast<long long>(done),
                         rate);
        }
        std::fflush(stderr);
    }
    ~Progress() {
        if (any)
            std::fputc('\n', stderr);
    }
};

int Main(int argc, char** argv) {
    enum { kCodePage = 1000, kListPrinters, kVersion, kPreview, kPreviewJob, kLabelSize, kTitle };
    enum {
        kListen = 1100,
        kHttp,
        kIdleTimeout,
        kKeep,
        kMaxJobBytes,
        kMaxLabels,
        kMaxPictureBytes,
        kKeepBytes,
        kMaxConnections,
        kConnectionTime
    };
    enum {
        kCheck = 1200,
        kReport,
        kPrint,
        kDump,
        kDumpJob,
        kForce,
    };
    static const option kLong[] = {
        {"output", required_argument, nullptr, 'o'},
        {"printer", required_argument, nullptr, 'P'},
        {"title", required_argument, nullptr, kTitle},
        {"dpi", required_argument, nullptr, 'd'},
        {"codepage", required_argument, nullptr, kCodePage},
        {"list-printers", no_argument, nullptr, kListPrinters},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {"preview", required_argument, nullptr, kPreview},
        {"preview-job", required_argument, nullptr, kPreviewJob},
        {"label-size", required_argument, nullptr, kLabelSize},
        {"listen", required_argument, nullptr, kListen},
        {"http", required_argument, nullptr, kHttp},
        {"idle-timeout", required_argument, nullptr, kIdleTimeout},
        {"keep", required_argument, nullptr, kKeep},
        {"max-job-bytes", required_argument, nullptr, kMaxJobBytes},
        {"max-labels", required_argument, nullptr, kMaxLabels},
        {"max-picture-bytes", required_argument, nullptr, kMaxPictureBytes},
        {"keep-bytes", required_argument, nullptr, kKeepBytes},
        {"max-connections", required_argument, nullptr, kMaxConnections},
        {"connection-time", required_argument, nullptr, kConnectionTime},
        {"check", no_argument, nullptr, kCheck},
        {"report", required_argument, nullptr, kReport},
        {"print", no_argument, nullptr, kPrint},
        {"dump", no_argument, nullptr, kDump},
        {"dump-job", required_argument, nullptr, kDumpJob},
        {"force", no_argument, nullptr, kForce},
        {nullptr, 0, nullptr, 0},
    };
    Options opt;
    opterr = 0;
    int c;
    int longIndex = 0;
    while ((c = getopt_long(argc, argv, ":o:d:P:qh", kLong, &longIndex)) != -1) {
        switch (c) {
            case 'o':
                if (*optarg == '\0')
                    return UsageError(Tr("選項 '--output' 需要檔名"));
                opt.output = optarg;
                opt.toOutput = true;
                break;
            case 'd': {
                const auto dpi = ParseIntText(optarg);
                if (!dpi || *dpi < 100 || *dpi > 1200)
                    return InvalidValue("dpi", optarg);
                opt.dpi = *dpi;
                break;
            }
            case kCodePage:
                if (!CodePageKnown(optarg))
                    return UsageError(Tr("iconv 不認得的 --codepage '") + std::string(optarg) +
                                      "'");
                opt.codePage = optarg;
                break;
            case 'P':
                if (*optarg == '\0')
                    return UsageError(Tr("選項 '--printer' 需要佇列名稱"));
                opt.queue = optarg;
                break;
            case kTitle:
                opt.title = optarg;
                break;
            case kListPrinters:
                opt.listPrinters = true;
                break;
            case 'q':
                opt.quiet = true;
                break;
            case 'h':
                std::cout << kUsage;
                return 0;
            case kVersion:
                std::cout << "quern " << QUERN_VERSION << "\n";
                return 0;
            case kPreview:
                opt.preview.folder = optarg;
                break;
            case kPreviewJob:
                if (optind >= argc)
                    return UsageError(Tr("選項 '--preview-job' 需要工作檔和資料夾"));
                opt.preview.jobFile = optarg;
                opt.preview.folder = argv[optind++];
                break;
            case kLabelSize: {
                const auto size = ParseLabelSize(optarg);
                if (!size)
                    return InvalidValue("label-size", optarg);
                opt.preview.labelWidthMm = size->first;
                opt.preview.labelHeightMm = size->second;
                break;
            }
            case kListen:
            case kHttp: {
                const auto address = ParseNetAddress(optarg, "127.0.0.1");
                if (!address) {
                    return InvalidValue(kLong[longIndex].name, optarg);
                }
                (c == kListen ? opt.printer.jobs : opt.printer.web) = *address;
                opt.listen = opt.listen || c == kListen;
                break;
            }
            case kIdleTimeout:
            case kConnectionTime: {
                const auto seconds = ParseRealText(optarg);
                if (!seconds || !(*seconds > 0) || *seconds > 86400)
                    return InvalidValue(kLong[longIndex].name, optarg);
                const std::chrono::milliseconds ms(RoundHalfAway(*seconds * 1000));
                (c == kIdleTimeout ? opt.printer.idleTimeout : opt.printer.connectionTime) = ms;
                break;
            }
            case kMaxPictureBytes:
            case kKeepBytes: {
                std::int64_t n = 0;
                const std::string_view text = optarg;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                if (ec != std::errc() || end != text.data() + text.size() || n <= 0)
                    return InvalidValue(kLong[longIndex].name, optarg);
                (c == kMaxPictureBytes ? opt.printer.maxPictureBytes : opt.printer.keepBytes) = n;
                break;
            }
            case kKeep:
            case kMaxJobBytes:
            case kMaxLabels:
            case kMaxConnections: {
                const auto n = ParseIntText(optarg);
                if (!n || *n <= 0)
                    return InvalidValue(kLong[longIndex].name, optarg);
                if (c == kKeep)
                    opt.printer.keepJobs = *n;
                else if (c == kMaxJobBytes)
                    opt.printer.maxJobBytes = *n;
                else if (c == kMaxLabels)
                    opt.printer.maxLabels = *n;
                else
                    opt.printer.maxConnections = *n;
                break;
            }
            case kCheck:
                opt.check = true;
                break;
            case kReport:
                opt.checkOptions.reportPath = optarg;
                break;
            case kPrint:
                opt.print = true;
                break;
            case kDump:
                opt.dump = true;
                break;
            case kDumpJob:
                opt.dumpJob = optarg;
                break;
            case kForce:
                opt.force = true;
                break;
            case ':':
                return UsageError(Tr("選項 '") + std::string(argv[optind - 1]) +
                                  Tr("' 需要一個值"));
            default:
                return UsageError(Tr("未知的選項 '") + std::string(argv[optind - 1]) + "'");
        }
    }
    if (optind < argc)
        opt.layout = argv[optind++];
    if (optind < argc)
        opt.data = argv[optind++];
    if (optind < argc)
        return UsageError(Tr("多餘的引數 '") + std::string(argv[optind]) + "'");
    if (!opt.queue.empty() &&
        (opt.toOutput || opt.listen || !opt.preview.folder.empty() || !opt.preview.jobFile.empty()))
        return UsageError(Tr("選項 '--printer' 只用於送到列印佇列的工作"));
    if ((!opt.checkOptions.reportPath.empty() || opt.print) && !opt.check)
        return UsageError(Tr("選項 '--report' 與 '--print' 須與 '--check' 同用"));
    if (!opt.checkOptions.reportPath.empty() && opt.toOutput &&
        SameOutput(opt.checkOptions.reportPath, opt.output))
        return UsageError(Tr("選項 '--report' 與 '--output' 是同一個檔案"));
    if (opt.force && opt.dumpJob.empty())
        return UsageError(Tr("選項 '--force' 須與 '--dump-job' 同用"));
    if (opt.check && (opt.dump || !opt.dumpJob.empty() || !opt.preview.folder.empty()))
        return UsageError(Tr("選項 '--check' 不與 '--dump' 或 '--preview' 同用"));

    if (opt.listen && opt.preview.folder.empty())
        return UsageError(Tr("選項 '--listen' 需要 --preview DIR"));
    if (opt.listen && (opt.toOutput || !opt.preview.jobFile.empty() || !opt.layout.empty()))
        return UsageError(Tr("選項 '--listen' 不接受版面檔、--output 或 --preview-job"));
    if (opt.listen && (opt.dump || !opt.dumpJob.empty()))
        return UsageError(Tr("選項 '--listen' 不與 '--dump' 或 '--dump-job' 同用"));

    try {
        if (opt.listen) {
            opt.printer.preview = opt.preview;
            opt.printer.preview.dpi = opt.dpi;
            opt.printer.preview.codePage = CodePage(opt.codePage);
            ServeVirtualPrinter(opt.printer);
            return 0;
        }
        if (!opt.dumpJob.empty()) {
            DumpJobFile(opt.dumpJob, {opt.dpi, CodePage(opt.codePage), opt.force}, std::cout);
            return 0;
        }
        if (!opt.preview.jobFile.empty()) {
            RefuseInputInPreviewFolder(
                opt.preview.jobFile == "-" ? "/dev/stdin" : opt.preview.jobFile,
                opt.preview.folder);
            opt.preview.dpi = opt.dpi;
            opt.preview.codePage = CodePage(opt.codePage);
            PreviewJobFile(opt.preview);
            return 0;
        }
        // Runs that print nothing look no queue up.
        const bool previewOnly =
            (!opt.preview.folder.empty() || opt.dump || opt.check) && !opt.toOutput && !opt.print;
        std::unique_ptr<PrintSystem> printers;
        if (opt.listPrinters || (!opt.toOutput && !previewOnly))
            printers = MakeCupsPrintSystem();
        if (opt.listPrinters) {
            // One queue a line; the default queue's line has a second field, "default".
            const std::string defaultQueue = printers->DefaultPrinter();
            for (const auto& name : printers->PrinterNames())
                std::cout << name << (name == defaultQueue ? "\tdefault\n" : "\n");
            if (!std::cout.flush())
                throw QuernError(Tr("寫入失敗 ") + std::string("-: ") + std::strerror(errno));
            return 0;
        }

        const std::string folder = ProgramFolder();
        const std::string layout =
            FindInputFile(opt.layout, "SET.INI", folder, "找不到Ini檔 IniName=");
        // "-" is standard input.
        const std::string data = opt.data == "-" ? opt.data
                                                 : FindInputFile(opt.data, "BARCODE.TXT", folder,
                                                                 "找不到文字檔 FileName=");

        const std::vector<std::string> inputs = {layout, data == "-" ? "/dev/stdin" : data};
        if (opt.toOutput)
            RefuseOutputOverInputs(opt.output, inputs);
        const std::string& report = opt.checkOptions.reportPath;
        if (!report.empty())
            RefuseReportOverInputs(report, inputs);
        if (!opt.preview.folder.empty()) {
            for (const std::string& input : inputs)
                RefuseInputInPreviewFolder(input, opt.preview.folder);
        }

        LabelEnvironment env;
        env.codePage = CodePage(opt.codePage);
        env.printers = printers.get();
        env.dpi = opt.dpi;
        if (opt.toOutput) {
            env.outputFile = OutputFileIdentity(opt.output);
            env.outputName = opt.output;
        }
        if (!report.empty()) {
            env.reportFile = OutputFileIdentity(report);
            env.reportName = report;
        }
        env.programFolder = folder;
        env.queue = opt.queue;
        if (printers)
            env.defaultQueue = DefaultQueue(*printers);
        // A folder to write every image drawn on the host to, as PNG files, for a look.
        if (const char* dir = std::getenv("QUERN_DEBUG_PNG_DIR"))
            env.debugPngDir = dir;
        JobRunner job(std::move(env));
        job.commands.layout.LoadFromIni(layout);
        job.dataFileName = data;
        job.title = opt.title;
        // A check that allows a print run reads the records twice; a stream gives them once,
        // so the check reads them from a spool and the print run reads the same spool.
        std::optional<DataSpool> spool;
        if (opt.check && (opt.toOutput || opt.print) && IsDataStream(data)) {
            spool.emplace(data);
            job.dataSpool = spool->File();
        }

        if (opt.dump) {
            DumpJob(job, std::cout);
            return 0;
        }
        if (opt.check) {
            // A job that goes to standard output keeps it to itself.
            std::ostream& findings = opt.toOutput && opt.output == "-" ? std::cerr : std::cout;
            const CheckTotals totals = CheckJob(job, opt.checkOptions, findings);
            if (totals.FindingCount() > 0)
                return 1;
            if (!opt.toOutput && !opt.print)
                return 0;
        }

        Progress progress;
        if (!opt.quiet && ::isatty(STDERR_FILENO)) {
            struct stat st {};
            if (::stat(data.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                progress.dataBytes = static_cast<std::uint64_t>(st.st_size);
            job.SetProgress(&Progress::Report, &progress);
        }
        if (!opt.preview.folder.empty()) {
            RunPreviewedJob(job, opt.preview, opt.toOutput ? OpenOutputSink(opt.output) : nullptr,
                            nullptr);
        } else if (opt.toOutput) {
            std::unique_ptr<JobSink> sink = OpenOutputSink(opt.output);
            job.Run(*sink);
        } else {
            job.RunOnQueue(*printers);
        }
        return 0;
    } catch (const std::exception& e) {
        // A run stopped by a signal ends as is usual for one: 128 + its number.
        if (const int signal = StopSignal()) {
            std::cerr << "quern: " << StopMessage(signal) << "\n";
            return 128 + signal;
        }
        std::cerr << "quern: " << e.what() << "\n";
        return 1;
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

int main(int argc, char** argv) {
    quern::InstallSignalHandling();
    quern::SetUpMessages(LocaleFolder());
    return Main(argc, argv);
}
