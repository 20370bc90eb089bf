// What each of the program's modules gives the program (app/module_loader.h): one table of
// functions, handed out by the module's extern "C" entry. The program and its modules are
// built together from these declarations.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/check_run.h"
#include "app/dump_run.h"
#include "app/preview_run.h"
#include "pictures/contact_sheet.h"
#include "pictures/job_file_preview.h"
#include "platform/folder.h"
#include "platform/images/jpeg.h"
#include "platform/images/pngwriter.h"
#include "platform/printsystem.h"
#include "platform/text/fonts.h"
#include "printers/destination.h"
#include "virtual_printer/virtual_printer.h"

// A module's entry: found by name, so not hidden like the rest of the module.
#define QUERN_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace quern {

// quern-modes: the runs that draw, check, dump and serve labels.
inline constexpr const char* kModesModule = "modes";
inline constexpr const char* kModesEntry = "quern_mode_runs";
struct ModeRuns {
    CheckTotals (*checkJob)(JobRunner& job, const CheckOptions& options, std::ostream& out);
    void (*dumpJob)(JobRunner& job, std::ostream& out);
    void (*dumpJobFile)(const std::string& fileName, const DumpJobOptions& options,
                        std::ostream& out);
    void (*previewJobFile)(const PreviewRequest& request);
    void (*serveVirtualPrinter)(const VirtualPrinterOptions& options);
    void (*runPreviewedJob)(JobRunner& job, const PreviewRequest& request,
                            std::unique_ptr<JobSink> output, PrintSystem* queues);
    void (*refuseInputInPreviewFolder)(const std::string& input, const std::string& folder);
    std::int64_t (*findingCount)(const CheckTotals& totals);
};

// quern-fonts: the host fonts. The engine is the module's own FontEngine, which the
// program's FontEngine holds.
inline constexpr const char* kFontsModule = "fonts";
inline constexpr const char* kFontsEntry = "quern_font_engine";
struct FontEngineCalls {
    void* (*make)();
    void (*destroy)(void* engine);
    HostFont& (*font)(void* engine, const FontRequest& request);
};

// quern-cups: the print queues, and IPP printers reached directly (printers/ipp.h,
// printers/schemes.h).
inline constexpr const char* kCupsModule = "cups";
inline constexpr const char* kCupsEntry = "quern_print_system";
struct PrintSystemCalls {
    std::unique_ptr<PrintSystem> (*make)(std::chrono::milliseconds patience);
    std::unique_ptr<DirectJob> (*startIppJob)(const Destination& dest,
                                              const DirectOptions& options);
    std::optional<PrinterStatus> (*ippStatus)(const Destination& dest,
                                              const DirectOptions& options);
    PrinterStatus (*queueStatus)(const std::string& queue, const DirectOptions& options);
    JobEnd (*waitForQueueJob)(const std::string& queue, int jobId,
                              std::chrono::steady_clock::time_point deadline,
                              const DirectOptions& options);
};

// quern-snmp: the state of a socket or LPD printer over SNMP (printers/schemes.h).
inline constexpr const char* kSnmpModule = "snmp";
inline constexpr const char* kSnmpEntry = "quern_snmp_status";
struct SnmpCalls {
    std::optional<PrinterStatus> (*status)(const Destination& dest, const DirectOptions& options);
};

// quern-images: JPEG reading and the PNG writer.
inline constexpr const char* kImagesModule = "images";
inline constexpr const char* kImagesEntry = "quern_images";
using PngRows = std::function<void(int y, std::uint8_t* row)>;
struct ImageCalls {
    ColorImage (*decodeJpeg)(std::string_view bytes, std::string_view source);
    std::pair<std::int64_t, std::int64_t> (*jpegSize)(std::string_view bytes,
                                                      std::string_view source);
    void (*writePngFile)(const std::string& path, int width, int height, PngColour colour,
                         const PngRows& fillRow, const PngGreys& greys);
    void (*writePngInFolder)(const OpenFolder& folder, const std::string& name, int width,
                             int height, PngColour colour, const PngRows& fillRow,
                             const PngGreys& greys);
};

// quern-serve: the print service (`quern serve`), with the job store's databases, the HTTP
// server and the runs of quern-modes that it starts (checks, pictures, pages) built in.
inline constexpr const char* kServeModule = "serve";
inline constexpr const char* kServeEntry = "quern_serve";
struct ServeCalls {
    // argv[0] is "serve"; returns the exit status.
    int (*serve)(int argc, char** argv);
};

}  // namespace quern
