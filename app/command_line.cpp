/*
 * Turns the program's arguments into a CommandLine, or into a stop that carries an exit code and
 * the text to show. One table, kOptions, drives the parsing, the help text and the list of option
 * names; each row points to a small handler that checks one argument and stores it. ReadArguments
 * walks the arguments and calls the handlers, then BrokenRule looks at the options together. Both
 * the rules and ModeOf work on the bit mask that GivenIn derives from the stored values, so ModeOf
 * is meant for a command line that ParseCommandLine has accepted.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <charconv>
#include <filesystem>
#include <initializer_list>

#include "fields/numtext.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/text/codepage.h"
#include "printers/destination.h"

namespace quern {
namespace {

using Stop = std::optional<CommandLineStop>;

// A mistake ends the program with exit code 2 and carries the message both as finished text and as
// the message itself; the help and version stops use code 0 and no message.
Stop Mistake(const Message& mistake) {
    return CommandLineStop{2, mistake.Text(), mistake};
}

// One option as getopt found it: its long name, its argument, and the arguments after it for
// an option that takes two.
struct OptionValue {
    const char* name;
    const char* text;  // the argument; nullptr for an option without one
    int argc;
    char** argv;
    // A reference, so a handler that takes one more argument can move getopt past it, as
    // SetPreviewJob does.
    int& next;  // getopt's optind

    // Picks the message by the option's name: the resolution, the label size and the record
    // options have their own, the rest share Q013. It puts `text` into the message, so handlers
    // call it only when there is an argument; SetWait checks that first.
    Stop Invalid() const {
        const std::string_view option(name);
        const bool recordOption =
            option == "records" || option == "copies" || option == "now" || option == "data-format";
        const MessageId id = option == "dpi"          ? MessageId("Q001")
                             : option == "label-size" ? MessageId("Q002")
                             : recordOption           ? MessageId("Q019")
                                                      : MessageId("Q013");
        return Mistake(Message(id, {{"option", option}, {"value", text}}));
    }
};

using Apply = Stop (*)(CommandLine&, OptionValue&);

// A set of program modes.
using ModeSet = unsigned;
// One bit per mode, at the position of the mode's enum value. The values must stay below the width
// of unsigned; in the constants below, a larger shift would not compile.
constexpr ModeSet Modes(std::initializer_list<ProgramMode> modes) {
    ModeSet set = 0;
    for (const ProgramMode mode : modes)
        set |= 1u << static_cast<unsigned>(mode);
    return set;
}
using enum ProgramMode;
constexpr ModeSet kLayoutRuns = Modes({kDump, kCheck, kPrint});
constexpr ModeSet kJobFileRuns = Modes({kDumpJob, kPreviewJob});
// Holds the runs on a layout, on a job file, as a virtual printer and the printer list, but not
// kStatus. Rows that do not apply to the printer list take that bit out again.
constexpr ModeSet kAnyRun = kLayoutRuns | kJobFileRuns | Modes({kListen, kListPrinters});
constexpr ModeSet kPrintRuns = Modes({kCheck, kPrint});

// What each option does with its argument.

template <bool CommandLine::*Flag>
Stop SetFlag(CommandLine& c, OptionValue&) {
    c.*Flag = true;
    return {};
}

// The field is a template argument, so each use in the table is a function of its own with the
// plain signature that Apply needs. The text is stored as it is; an empty one later counts as not
// given.
template <std::string CommandLine::*Field>
Stop SetText(CommandLine& c, OptionValue& v) {
    c.*Field = v.text;
    return {};
}

// A list of printers given to -o or -P: each member must be a destination URI, or for -P a
// queue name too.
Stop SetDestinations(CommandLine& c, std::string_view text, bool queuesToo) {
    // A later list replaces an earlier one instead of adding to it. `queuesToo` is false only for
    // -o, so fromOutput records which of the two options gave the list.
    c.direct.destinations.clear();
    c.direct.fromOutput = !queuesToo;
    for (std::string& member : SplitPool(text)) {
        // One empty member refuses the whole list, and the message shows the list as typed.
        if (member.empty())
            return Mistake(Message("Q031", {{"list", text}}));
        if (LooksLikeDestination(member) || !queuesToo) {
            ParsedDestination parsed = ParseDestination(member);
            if (!parsed.destination)
                return Mistake(*parsed.mistake);
        }
        c.direct.destinations.push_back(std::move(member));
    }
    return {};
}

Stop SetOutput(CommandLine& c, OptionValue& v) {
    if (*v.text == '\0')
        return Mistake(Message("Q008"));
    if (LooksLikeDestination(v.text)) {
        // Drops a path from an earlier -o. Otherwise both the path and the printers would count as
        // given and rule Q033 would refuse the command line.
        c.output.clear();
        c.toOutput = false;
        return SetDestinations(c, v.text, false);
    }
    c.output = v.text;
    // The rules test this flag and not the text of `output`.
    c.toOutput = true;
    return {};
}

Stop SetDpi(CommandLine& c, OptionValue& v) {
    const auto dpi = ParseIntText(v.text);
    // Both limits are allowed. The test for a missing value has to come first, because the others
    // read through the optional.
    if (!dpi || *dpi < 100 || *dpi > 1200)
        return v.Invalid();
    c.dpi = *dpi;
    return {};
}

Stop SetCodePage(CommandLine& c, OptionValue& v) {
    // An unknown name gets its own message here, and c.codePage keeps its earlier value.
    if (!CodePageKnown(v.text))
        return Mistake(Message("Q006", {{"name", v.text}}));
    c.codePage = v.text;
    return {};
}

Stop SetQueue(CommandLine& c, OptionValue& v) {
    // Refused here because GivenIn would take an empty queue for no -P at all.
    if (*v.text == '\0')
        return Mistake(Message("Q009"));
    const std::string_view text = v.text;
    // A comma is enough to make a pool, even of plain queue names: "a,b" goes to the destinations,
    // while "a" goes to `queue`. The two count as different facts, so different rules hold for
    // them.
    if (LooksLikeDestination(text) || text.find(',') != std::string_view::npos) {
        c.queue.clear();
        return SetDestinations(c, text, true);
    }
    c.queue = v.text;
    return {};
}

Stop SetPreviewFolder(CommandLine& c, OptionValue& v) {
    c.preview.folder = v.text;
    return {};
}

// --preview-job FILE DIR: the folder is the argument after the option's own.
Stop SetPreviewJob(CommandLine& c, OptionValue& v) {
    // getopt knows of only one argument for this option. For "--preview-job job.prn out" it hands
    // over job.prn and `next` stands at "out"; taking it and stepping on keeps "out" from being
    // read as the layout later. The folder goes into the same field as that of --preview.
    if (v.next >= v.argc)
        return Mistake(Message("Q003"));
    c.preview.jobFile = v.text;
    c.preview.folder = v.argv[v.next++];
    return {};
}

Stop SetLabelSize(CommandLine& c, OptionValue& v) {
    const auto size = ParseLabelSize(v.text);
    if (!size)
        return v.Invalid();
    c.preview.labelWidthMm = size->first;
    c.preview.labelHeightMm = size->second;
    // Marks that the two sizes come from the command line, so a reader need not tell that from
    // their values.
    c.preview.labelSizeGiven = true;
    return {};
}

Stop SetJobAddress(CommandLine& c, OptionValue& v) {
    const auto address = ParseNetAddress(v.text, "127.0.0.1");
    if (!address)
        return v.Invalid();
    c.printer.jobs = *address;
    // The flag is what makes the run a virtual printer; the address alone does not count in
    // GivenIn.
    c.listen = true;
    return {};
}

// Sets only the address of the web view. Without --listen it does not choose the virtual printer,
// since c.listen stays as it was.
Stop SetWebAddress(CommandLine& c, OptionValue& v) {
    const auto address = ParseNetAddress(v.text, "127.0.0.1");
    if (!address)
        return v.Invalid();
    c.printer.web = *address;
    return {};
}

// A time of the virtual printer: seconds, more than 0 and at most a day.
template <std::chrono::milliseconds VirtualPrinterOptions::*Field>
Stop SetSeconds(CommandLine& c, OptionValue& v) {
    const auto seconds = ParseRealText(v.text);
    // Written as !(x > 0) rather than x <= 0, so that a NaN would be refused too: every comparison
    // with a NaN is false.
    if (!seconds || !(*seconds > 0) || *seconds > 86400)
        return v.Invalid();
    // Kept in whole milliseconds: 0.25 becomes 250, and the largest value, 86400, becomes
    // 86400000.
    c.printer.*Field = std::chrono::milliseconds(RoundHalfAway(*seconds * 1000));
    return {};
}

// A count of the virtual printer that fits the integer text rule, more than 0.
template <auto Field>
Stop SetCount(CommandLine& c, OptionValue& v) {
    // The field is an `auto` template argument, so one function serves count fields whatever their
    // integer type. Zero is refused along with negative numbers.
    const auto n = ParseIntText(v.text);
    if (!n || *n <= 0)
        return v.Invalid();
    c.printer.*Field = *n;
    return {};
}

// A number of bytes of the virtual printer: decimal digits up to 2^63 - 1, more than 0.
template <std::int64_t VirtualPrinterOptions::*Field>
Stop SetByteCount(CommandLine& c, OptionValue& v) {
    std::int64_t n = 0;
    const std::string_view text = v.text;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be the number: for "12k" from_chars stops at the k, so `end` falls short
    // and the value is refused. Empty text and a number too large for 64 bits set `ec`; "-5"
    // parses, but fails the last test. The 64-bit type is needed for values such as 4294967296,
    // which is 2^32.
    if (ec != std::errc() || end != text.data() + text.size() || n <= 0)
        return v.Invalid();
    c.printer.*Field = n;
    return {};
}

// Seconds of a time-out: more than 0 and at most a day.
std::optional<std::chrono::milliseconds> TimeoutOf(const char* text) {
    // Shared by --timeout and --wait. It returns nothing for text that is no number or is out of
    // range, and leaves the message to the caller, which knows its option.
    const auto seconds = ParseRealText(text);
    if (!seconds || !(*seconds > 0) || *seconds > 86400)
        return std::nullopt;
    return std::chrono::milliseconds(RoundHalfAway(*seconds * 1000));
}

Stop SetTimeout(CommandLine& c, OptionValue& v) {
    const auto timeout = TimeoutOf(v.text);
    if (!timeout)
        return v.Invalid();
    c.direct.timeout = *timeout;
    return {};
}

Stop SetWait(CommandLine& c, OptionValue& v) {
    // The default of 300 seconds is set first, because the argument is optional. getopt_long
    // passes it only when it is joined with "=": "--wait=60" gives 60 seconds, while "--wait 60"
    // leaves `text` null and 60 becomes a file name argument.
    c.direct.wait = std::chrono::milliseconds(300000);
    if (v.text != nullptr) {
        const auto wait = TimeoutOf(v.text);
        if (!wait)
            return v.Invalid();
        c.direct.wait = *wait;
    }
    return {};
}

// Together with --wait and --failover-after-error this makes up one fact for the rules,
// kPrinterOnlyGiven, so rule Q034 refuses it beside a file output, a preview folder or a dump.
Stop SetRequireReady(CommandLine& c, OptionValue&) {
    c.direct.requireReady = true;
    return {};
}

Stop SetFailoverAfterError(CommandLine& c, OptionValue&) {
    c.direct.failoverAfterError = true;
    return {};
}

Stop SetStatus(CommandLine& c, OptionValue& v) {
    // An empty DEST would not count as given, and ModeOf could then fall back to a print run; it
    // is refused before that can happen.
    if (*v.text == '\0')
        return Mistake(Message("Q032"));
    // A URI is parsed now so that a mistake in it stops the program before anything runs. Other
    // text is taken as a queue name and stored unchecked.
    if (LooksLikeDestination(v.text)) {
        ParsedDestination parsed = ParseDestination(v.text);
        if (!parsed.destination)
            return Mistake(*parsed.mistake);
    }
    c.direct.status = v.text;
    return {};
}

Stop SetReport(CommandLine& c, OptionValue& v) {
    c.checkOptions.reportPath = v.text;
    return {};
}

// The options of how the records are read and which make labels.

Stop SetHeader(CommandLine& c, OptionValue&) {
    c.records.header = true;
    return {};
}

Stop SetDataFormat(CommandLine& c, OptionValue& v) {
    // The two names are matched exactly, so "JSONL" is refused. Without the option the field is
    // left alone here.
    const std::string_view text = v.text;
    if (text == "text")
        c.records.format = DataFormat::kText;
    else if (text == "jsonl")
        c.records.format = DataFormat::kJsonLines;
    else
        return v.Invalid();
    return {};
}

Stop SetRecords(CommandLine& c, OptionValue& v) {
    auto lines = ParseLineRanges(v.text);
    if (!lines)
        return v.Invalid();
    c.records.lines = std::move(*lines);
    return {};
}

Stop SetCopies(CommandLine& c, OptionValue& v) {
    const auto n = ParseIntText(v.text);
    // The upper limit is inclusive: kMaxCopies itself is accepted.
    if (!n || *n < 1 || *n > kMaxCopies)
        return v.Invalid();
    c.records.copies = *n;
    return {};
}

Stop SetNow(CommandLine& c, OptionValue& v) {
    const auto now = ParseClock(v.text);
    if (!now)
        return v.Invalid();
    c.records.now = *now;
    return {};
}

Stop SetVerify(CommandLine& c, OptionValue&) {
    c.checkOptions.verify = true;
    return {};
}

Stop SetVerifySpec(CommandLine& c, OptionValue& v) {
    const auto application = Gs1ApplicationNamed(v.text);
    if (!application)
        return v.Invalid();
    // Naming an application turns verification on by itself, so --verify need not be given too. A
    // later --verify leaves the chosen application in place, and rule Q036 asks for --check in
    // both cases.
    c.checkOptions.verify = true;
    c.checkOptions.verifySpec = *application;
    return {};
}

// Returned as a stop, so reading ends at this option and the rules between options are not
// checked. "--help --dpi 5" shows the help, while "--dpi 5 --help" reports the resolution, because
// that handler runs first.
Stop ShowHelp(CommandLine&, OptionValue&) {
    return CommandLineStop{0, UsageText(), std::nullopt};
}

Stop ShowVersion(CommandLine&, OptionValue&) {
    return CommandLineStop{0, std::string("quern ") + QUERN_VERSION + "\n", std::nullopt};
}

// A row supplies getopt's entry, the help lines and the name in OptionNames, so a new option needs
// just a row and a handler. The start of `argument` also decides how getopt treats it: nullptr
// means none, "[=" means optional, anything else means required.
struct OptionRow {
    const char* longName;
    char shortName;        // 0: none
    const char* argument;  // what follows the option in the help; nullptr: nothing
    const char* help;      // its lines in the help
    ModeSet modes;         // the runs that read it; the others accept it and leave it aside
    Apply apply;
};

// Every option, in the order of the help.
constexpr OptionRow kOptions[] = {
    {"output", 'o', "PATH",
     "write the job to PATH (a file or a device such as /dev/usb/lp0;\n"
     "\"-\" is standard output) instead of sending it to a print queue;\n"
     "or to printers: socket://HOST[:PORT], ipp://HOST[:PORT]/PATH,\n"
     "ipps://..., lpd://HOST[:PORT]/QUEUE, several separated by commas",
     kLayoutRuns, &SetOutput},
    {"dpi", 'd', "N",
     "printer resolution in dots per inch, 100 to 1200 (default with\n"
     "--output: 203; with a print queue it overrides what the queue\n"
     "reports)",
     kAnyRun & ~Modes({kListPrinters}), &SetDpi},
    {"codepage", 0, "NAME", "code page of the layout, the data and every text (default CP950)",
     kAnyRun & ~Modes({kListPrinters}), &SetCodePage},
    {"printer", 'P', "QUEUE",
     "send the job to QUEUE, whatever the layout's Device= names\n"
     "(default: Device=, else $PRINTER, $LPDEST, the default queue);\n"
     "queues and printer URIs separated by commas are a pool",
     kLayoutRuns, &SetQueue},
    {"title", 0, "TEXT", "the job's name in the print queue (default: the queue's name)",
     Modes({kCheck, kPrint}), &SetText<&CommandLine::title>},
    {"list-printers", 0, nullptr,
     "print the names of the print queues, one a line (the default\n"
     "queue's line adds a TAB and \"default\"), and exit",
     Modes({kListPrinters}), &SetFlag<&CommandLine::listPrinters>},
    // Printers reached directly.
    {"timeout", 0, "S",
     "give up on a printer reached directly after S seconds without\n"
     "progress: connecting, each read or write (default 30)",
     kPrintRuns | Modes({kStatus}), &SetTimeout},
    {"status", 0, "DEST",
     "print the state of the printer DEST (a URI or a queue) and its\n"
     "conditions, one a line; exit 0 when it is ready, 4 when not",
     Modes({kStatus}), &SetStatus},
    {"require-ready", 0, nullptr, "send nothing unless the printer says it is ready (exit 4)",
     kPrintRuns, &SetRequireReady},
    {"wait", 0, "[=S]",
     "follow the job to its end, at most S seconds (default 300):\n"
     "exit 0 when it completed, 5 aborted or cancelled, 6 when the\n"
     "wait ran out",
     kPrintRuns, &SetWait},
    {"failover-after-error", 0, nullptr,
     "in a pool, send the job on to the next printer also after one\n"
     "failed part way (the job may then print twice)",
     kPrintRuns, &SetFailoverAfterError},
    {"preview", 0, "DIR",
     "also draw every label as a picture into DIR (label-00001.png, ...,\n"
     "index.html); without --output nothing is printed",
     Modes({kListen, kPreviewJob, kDump, kPrint}), &SetPreviewFolder},
    {"preview-job", 0, "FILE DIR",
     "draw the labels of an existing job file (\"-\": standard input)\n"
     "into DIR",
     Modes({kPreviewJob}), &SetPreviewJob},
    {"label-size", 0, "WxH",
     "label size in millimetres for --preview-job and --listen when the\n"
     "job does not set it (default: what each label draws)",
     Modes({kPreviewJob, kListen}), &SetLabelSize},
    {"listen", 0, "[ADDRESS:]PORT",
     "be a virtual printer: take every connection to PORT (address\n"
     "default 127.0.0.1) as one raw job, keep it in --preview DIR\n"
     "(DIR/job-000001/job.prn, ...) and draw its labels there as it\n"
     "arrives; runs until SIGINT or SIGTERM",
     Modes({kListen}), &SetJobAddress},
    {"http", 0, "[ADDRESS:]PORT",
     "the virtual printer's web view and JSON API (default 127.0.0.1:8631)", Modes({kListen}),
     &SetWebAddress},
    {"idle-timeout", 0, "S", "a job ends after S seconds without data (default 5)",
     Modes({kListen}), &SetSeconds<&VirtualPrinterOptions::idleTimeout>},
    {"keep", 0, "N", "keep the newest N jobs (default 1000)", Modes({kListen}),
     &SetCount<&VirtualPrinterOptions::keepJobs>},
    {"max-job-bytes", 0, "N", "cut a job off after N bytes (default 67108864)", Modes({kListen}),
     &SetCount<&VirtualPrinterOptions::maxJobBytes>},
    {"max-labels", 0, "N", "draw at most N labels of a job (default 1000)", Modes({kListen}),
     &SetCount<&VirtualPrinterOptions::maxLabels>},
    {"max-picture-bytes", 0, "N",
     "stop drawing a job's labels when its pictures take N bytes\n"
     "(default 268435456)",
     Modes({kListen}), &SetByteCount<&VirtualPrinterOptions::maxPictureBytes>},
    {"keep-bytes", 0, "N",
     "keep the newest jobs that take N bytes on disk together\n"
     "(default 4294967296)",
     Modes({kListen}), &SetByteCount<&VirtualPrinterOptions::keepBytes>},
    {"max-connections", 0, "N", "receive at most N jobs at once (default 16)", Modes({kListen}),
     &SetCount<&VirtualPrinterOptions::maxConnections>},
    {"connection-time", 0, "S", "cut a job off after S seconds (default 600)", Modes({kListen}),
     &SetSeconds<&VirtualPrinterOptions::connectionTime>},
    {"check", 0, nullptr,
     "build, draw and check every label; nothing is printed unless\n"
     "--output or --print is given too, and then only when every\n"
     "label is clean. One line a finding, a summary at the end",
     Modes({kCheck}), &SetFlag<&CommandLine::check>},
    {"report", 0, "FILE", "with --check: also write the findings to FILE as JSON Lines",
     Modes({kCheck}), &SetReport},
    {"print", 0, nullptr, "with --check: print on the layout's queue when the check is clean",
     Modes({kCheck}), &SetFlag<&CommandLine::print>},
    {"verify", 0, nullptr,
     "with --check: also grade every symbol's geometry as a verifier\n"
     "would (X-dimension, element widths, ratio, decodability, growth,\n"
     "dead head dots, quiet zones, bar height, covered modules)",
     Modes({kCheck}), &SetVerify},
    {"verify-spec", 0, "NAME",
     "with --check: verify against the GS1 application NAME:\n"
     "retail-pos, general-distribution, gs1-datamatrix or gs1-qr",
     Modes({kCheck}), &SetVerifySpec},
    {"dump", 0, nullptr,
     "write the job as readable text, one line a command; nothing is\n"
     "printed",
     Modes({kDump}), &SetFlag<&CommandLine::dump>},
    {"dump-job", 0, "FILE",
     "write an existing job file (\"-\": standard input) as readable\n"
     "text; a file that holds no label frame is refused",
     Modes({kDumpJob}), &SetText<&CommandLine::dumpJob>},
    {"force", 0, nullptr, "with --dump-job: write a file that does not look like a job too",
     Modes({kDumpJob}), &SetFlag<&CommandLine::force>},
    {"header", 0, nullptr,
     "the first line of DATA names its fields, for F{NAME} items (as\n"
     "HeaderLine=1 in [Printer]); it prints no label",
     kLayoutRuns, &SetHeader},
    {"data-format", 0, "FORMAT",
     "text: one record a line, as the layout's Format says; jsonl: one\n"
     "JSON object a line (default: jsonl for a DATA ending in .jsonl,\n"
     "else text)",
     kLayoutRuns, &SetDataFormat},
    {"records", 0, "LIST",
     "only the records on these lines of DATA, such as\n"
     "120-180,200,250- (a header line is line 1); each label as in the\n"
     "whole job",
     kLayoutRuns, &SetRecords},
    {"copies", 0, "N", "the job's labels N times over, in one job (default 1)", kLayoutRuns,
     &SetCopies},
    {"now", 0, "YYYY-MM-DDTHH:MM:SS",
     "the clock of {now:FORMAT} items (default: when the run starts)", kLayoutRuns, &SetNow},
    {"quiet", 'q', nullptr, "no progress display", Modes({kCheck, kPrint}),
     &SetFlag<&CommandLine::quiet>},
    {"help", 'h', nullptr, "this help", 0, &ShowHelp},
    {"version", 0, nullptr, "version", 0, &ShowVersion},
};

constexpr const char* kUsageHead =
    "Usage: quern [OPTIONS] [LAYOUT [DATA]]\n"
    "       quern serve [OPTIONS]    the print service (see quern serve --help)\n"
    "Prints one label per record of DATA (default BARCODE.TXT; \"-\" is standard input) as\n"
    "LAYOUT (default SET.INI) describes it. Names without a \"/\" are looked for in the\n"
    "program's folder, then in the current folder.\n"
    "\n";
// The column where an option's help starts; an option too wide for it has its help start on
// the next line.
constexpr std::size_t kHelpColumn = 24;

// What the command line gives, for the rules between options: a text option or file name
// counts when it is not blank.
enum Given : unsigned {
    // Each fact has a bit of its own because the rules join facts with |. A new fact also needs a
    // line in GivenIn; without it the fact counts as not given.
    kOutputGiven = 1u << 0,
    kQueueGiven = 1u << 1,
    kListenGiven = 1u << 2,
    kPreviewFolderGiven = 1u << 3,  // by --preview or --preview-job
    kPreviewJobGiven = 1u << 4,
    kReportGiven = 1u << 5,
    kPrintGiven = 1u << 6,
    kCheckGiven = 1u << 7,
    kDumpGiven = 1u << 8,
    kDumpJobGiven = 1u << 9,
    kForceGiven = 1u << 10,
    kLayoutGiven = 1u << 11,
    kListPrintersGiven = 1u << 12,
    // From a URI list of -o, or from -P with a URI or a comma; a single queue name sets
    // kQueueGiven instead.
    kDestinationsGiven = 1u << 13,
    kStatusGiven = 1u << 14,
    kPrinterOnlyGiven = 1u << 15,  // --wait, --require-ready, --failover-after-error
    kVerifyGiven = 1u << 16,       // by --verify or --verify-spec
};

// Reads the stored values, not the options as typed, so an option whose value was replaced or is
// empty leaves no trace. "--check --report r.txt" gives 128 | 32 = 160.
unsigned GivenIn(const CommandLine& c) {
    const std::pair<bool, Given> facts[] = {
        {c.toOutput, kOutputGiven},
        {!c.queue.empty(), kQueueGiven},
        {c.listen, kListenGiven},
        {!c.preview.folder.empty(), kPreviewFolderGiven},
        {!c.preview.jobFile.empty(), kPreviewJobGiven},
        {!c.checkOptions.reportPath.empty(), kReportGiven},
        {c.print, kPrintGiven},
        {c.check, kCheckGiven},
        {c.dump, kDumpGiven},
        {!c.dumpJob.empty(), kDumpJobGiven},
        {c.force, kForceGiven},
        {!c.layout.empty(), kLayoutGiven},
        {c.listPrinters, kListPrintersGiven},
        {!c.direct.destinations.empty(), kDestinationsGiven},
        {!c.direct.status.empty(), kStatusGiven},
        {c.direct.wait || c.direct.requireReady || c.direct.failoverAfterError, kPrinterOnlyGiven},
        {c.checkOptions.verify, kVerifyGiven},
    };
    unsigned given = 0;
    for (const auto& [yes, fact] : facts)
        given |= yes ? fact : 0u;
    return given;
}

// Whether two outputs are one file (by any name), or one name for a file not there yet: one
// would replace the other.
bool SameOutput(const std::string& a, const std::string& b) {
    // "-" stands for standard output and has no path to look up, so its identity comes from
    // another function.
    const auto id = [](const std::string& path) {
        return path == "-" ? OutputFileIdentity(path) : IdentityOf(path);
    };
    if (a == b)
        return true;
    // The first identity must exist before the two are compared: two files that are not there yet
    // would both give an empty optional, and those compare equal.
    if (const auto first = id(a); first && first == id(b))
        return true;
    // As a path, "-" would become a file of that name in the current folder, so it must not reach
    // the comparison of places.
    if (a == "-" || b == "-")
        return false;
    // For files that do not exist yet. The path is made absolute first, since weakly_canonical can
    // leave a relative path relative when no part of it exists. Then "r.txt" and "./r.txt" come
    // out the same. The error_code overloads report a failure without throwing.
    const auto place = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    };
    return place(a) == place(b);
}

// Narrows rule Q018: a report beside an output file is allowed as long as the two are not the same
// file. BrokenRule calls it only once both are known to be given.
bool ReportIsOutput(const CommandLine& c) {
    return SameOutput(c.checkOptions.reportPath, c.output);
}

enum class Rule {
    kNeeds,    // one of `others` must be given too
    kRefuses,  // none of `others` may be given
};

// Both masks mean "at least one of these". A kNeeds rule is met by any one of `others`, and a
// kRefuses rule is broken by any one of them.
struct OptionRule {
    unsigned when;  // the rule holds when one of these is given
    Rule rule;
    unsigned others;
    MessageId mistake;
    bool (*onlyIf)(const CommandLine&) = nullptr;  // and this says yes
};

// The rules between options, in the order they are checked: the first broken one is reported.
constexpr OptionRule kRules[] = {
    {kQueueGiven, Rule::kRefuses,
     kOutputGiven | kListenGiven | kPreviewFolderGiven | kPreviewJobGiven, "Q010"},
    {kReportGiven | kPrintGiven, Rule::kNeeds, kCheckGiven, "Q014"},
    {kVerifyGiven, Rule::kNeeds, kCheckGiven, "Q036"},
    {kReportGiven, Rule::kRefuses, kOutputGiven, "Q018", &ReportIsOutput},
    {kForceGiven, Rule::kNeeds, kDumpJobGiven, "Q017"},
    {kCheckGiven, Rule::kRefuses, kDumpGiven | kDumpJobGiven | kPreviewJobGiven, "Q015"},
    {kListenGiven, Rule::kNeeds, kPreviewFolderGiven, "Q011"},
    {kListenGiven, Rule::kRefuses, kOutputGiven | kPreviewJobGiven | kLayoutGiven, "Q012"},
    {kListenGiven, Rule::kRefuses, kDumpGiven | kDumpJobGiven, "Q016"},
    {kDestinationsGiven, Rule::kRefuses,
     kOutputGiven | kQueueGiven | kListenGiven | kPreviewFolderGiven | kPreviewJobGiven, "Q033"},
    {kPrinterOnlyGiven, Rule::kRefuses, kOutputGiven | kPreviewFolderGiven | kDumpGiven, "Q034"},
    {kStatusGiven, Rule::kRefuses, kLayoutGiven | kOutputGiven | kDestinationsGiven | kQueueGiven,
     "Q035"},
};

Stop BrokenRule(const CommandLine& c) {
    const unsigned given = GivenIn(c);
    for (const OptionRule& r : kRules) {
        if ((given & r.when) == 0)
            continue;
        const bool withOthers = (given & r.others) != 0;
        // One comparison covers both kinds: kRefuses is broken when some of `others` are given,
        // kNeeds when none are. For "--report r.txt" alone the mask is 32; the second rule
        // applies, kCheckGiven is missing, so false == false and Q014 is reported. onlyIf runs
        // last, after the masks have matched.
        if (withOthers == (r.rule == Rule::kRefuses) && (r.onlyIf == nullptr || r.onlyIf(c)))
            return Mistake(Message(r.mistake));
    }
    return {};
}

// The run each option that chooses one stands for, first choice first; a command line that
// chooses none prints.
constexpr std::pair<ProgramMode, Given> kModeChoices[] = {
    {kListen, kListenGiven},         {kDumpJob, kDumpJobGiven},
    {kPreviewJob, kPreviewJobGiven}, {kListPrinters, kListPrintersGiven},
    {kStatus, kStatusGiven},         {kDump, kDumpGiven},
    {kCheck, kCheckGiven},
};

// getopt_long gives an option without a short name as this plus its row.
constexpr int kLongOnly = 1000;

// The inverse of the codes handed to getopt in ReadArguments; the two formulas must stay the same.
// A short name is its own character code, and the others start at 1000, above those characters:
// "codepage", row 2, is 1002. getopt's '?' for an unknown option matches no row and gives nullptr.
const OptionRow* OptionOf(int code) {
    for (const OptionRow& entry : kOptions) {
        const int row = static_cast<int>(&entry - kOptions);
        if (code == (entry.shortName != 0 ? entry.shortName : kLongOnly + row))
            return &entry;
    }
    return nullptr;
}

// The option's mistake, then a surplus argument: the first mistake the arguments hold.
Stop ReadArguments(int argc, char** argv, CommandLine& c) {
    std::vector<option> longOptions;
    std::string shortOptions = ":";  // a missing argument is told apart from an unknown option
    for (const OptionRow& entry : kOptions) {
        const int row = static_cast<int>(&entry - kOptions);
        const int hasArgument = entry.argument == nullptr ? no_argument
                                : std::string_view(entry.argument).starts_with("[=")
                                    ? optional_argument
                                    : required_argument;
        // With a null flag pointer getopt_long returns the last value as its result. For an option
        // with a short name that is the same character, so "-d" and "--dpi" reach the same row.
        longOptions.push_back({entry.longName, hasArgument, nullptr,
                               entry.shortName != 0 ? entry.shortName : kLongOnly + row});
        if (entry.shortName != 0)
            shortOptions +=
                std::string(1, entry.shortName) + (entry.argument != nullptr ? ":" : "");
    }
    // getopt_long finds the end of the list by this entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // Keeps getopt from printing messages of its own; the mistakes are reported through the
    // returned stop.
    opterr = 0;
    optind = 0;  // getopt starts over
    int code;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
           -1) {
        if (code == ':')
            return Mistake(Message("Q004", {{"option", argv[optind - 1]}}));
        const OptionRow* entry = OptionOf(code);
        if (entry == nullptr)
            return Mistake(Message("Q005", {{"option", argv[optind - 1]}}));
        OptionValue value{entry->longName, optarg, argc, argv, optind};
        // Handlers run in the order of the arguments, so for a plain value given twice the later
        // one stays, and the first mistake ends the reading.
        if (Stop stop = entry->apply(c, value))
            return stop;
    }
    // getopt_long moves the arguments that are not options behind the options, so here optind
    // stands at the first of them. "SET.INI --dpi 300 DATA.TXT" gives SET.INI as the layout and
    // DATA.TXT as the data; a third name is refused.
    if (optind < argc)
        c.layout = argv[optind++];
    if (optind < argc)
        c.data = argv[optind++];
    if (optind < argc)
        return Mistake(Message("Q007", {{"argument", argv[optind]}}));
    return {};
}

}  // namespace

// The rules are checked only after all arguments are read, because options may come in any order
// and a later one can supply what an earlier one needs. On a stop the partly filled command line
// is dropped.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine c;
    if (Stop stop = ReadArguments(argc, argv, c))
        return {std::nullopt, std::move(*stop)};
    if (Stop stop = BrokenRule(c))
        return {std::nullopt, std::move(*stop)};
    return {std::move(c), {}};
}

// Several choosing options can be given at once, and the order of kModeChoices decides:
// "--list-printers --check" lists the printers. Options such as --preview or --print choose no
// run, so "--preview DIR" alone gives kPrint.
ProgramMode ModeOf(const CommandLine& commandLine) {
    const unsigned given = GivenIn(commandLine);
    for (const auto& [mode, fact] : kModeChoices) {
        if ((given & fact) != 0)
            return mode;
    }
    return kPrint;
}

std::string UsageText() {
    std::string text = kUsageHead;
    for (const OptionRow& entry : kOptions) {
        // Both beginnings are six characters wide, so the long names line up whether or not there
        // is a short one.
        std::string head =
            entry.shortName != 0 ? std::string("  -") + entry.shortName + ", " : "      ";
        head += std::string("--") + entry.longName;
        // An optional argument is shown joined to its name, "--wait[=S]", as it has to be typed;
        // others follow after a space.
        if (entry.argument != nullptr)
            head += (std::string_view(entry.argument).starts_with("[=") ? "" : " ") +
                    std::string(entry.argument);
        // A strict comparison, so at least one space parts the option from its help. "
        // --label-size WxH" has 22 characters and gets 2 spaces; "      --data-format FORMAT" has
        // 26, so its help starts on the next line.
        if (head.size() < kHelpColumn)
            text += head + std::string(kHelpColumn - head.size(), ' ');
        else
            text += head + "\n" + std::string(kHelpColumn, ' ');
        // Each line break inside a help text is followed by the same indent, so the rows in the
        // table hold no padding of their own.
        for (const char* c = entry.help; *c != '\0'; ++c)
            text += *c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, *c);
        text += "\n";
    }
    return text;
}

// The long names without their dashes, in the order of the help.
std::vector<std::string> OptionNames() {
    std::vector<std::string> names;
    for (const OptionRow& entry : kOptions)
        names.push_back(entry.longName);
    return names;
}

}  // namespace quern
