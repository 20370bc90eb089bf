// The command line: its options as one table, the rules between them as another, and the run
// a parsed command line asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/check_run.h"
#include "app/direct_run.h"
#include "pictures/job_file_preview.h"
#include "platform/message.h"
#include "records/record_source.h"
#include "virtual_printer/virtual_printer.h"

namespace quern {

// What one run of the program does. Where several options that choose a run are given, the
// first of this list wins.
enum class ProgramMode {
    kListen,        // --listen: the virtual printer
    kDumpJob,       // --dump-job: a job file as text
    kPreviewJob,    // --preview-job: a job file drawn
    kListPrinters,  // --list-printers
    kStatus,        // --status: a printer's state
    kDump,          // --dump: a layout's job as text
    kCheck,         // --check: every label built, drawn and checked; then printed when asked
    kPrint,         // a layout's job to a queue or --output, drawn too with --preview
};

// What the options and file names say. A text option given as "" counts as not given, as a
// blank file name does.
struct CommandLine {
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
    RecordOptions records;  // --header, --data-format, --records, --copies, --now
    DirectRequest direct;   // printers reached directly, pools, status, waits
};

// Where the program stops before any run: the help or the version (status 0, `text` for
// standard output), or a usage mistake (status 2, `text` the message's text).
struct CommandLineStop {
    int status = 0;
    std::string text;
    std::optional<Message> mistake;
};

struct ParsedCommandLine {
    std::optional<CommandLine> run;  // empty when the program stops at `stop`
    CommandLineStop stop;
};

// Reads the arguments (argv[0] is the program). Mistakes are reported as they come: an
// option's own mistake in the order of the arguments, then a surplus argument, then the first
// broken rule between options. --help and --version stop at once.
ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The run the command line asks for.
ProgramMode ModeOf(const CommandLine& commandLine);

// The --help text, made from the table of options.
std::string UsageText();

// The long names of every option, in the order of the table.
std::vector<std::string> OptionNames();

}  // namespace quern
