// The label layout: the [Printer] section, the printer model settings and the label objects
// of one layout file, loaded once before the job runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layout/printer_models.h"
#include "objects/label_object.h"
#include "objects/layout_facts.h"
#include "platform/files.h"
#include "platform/text/codepage.h"

namespace quern {

class LayoutFile;
class PrintSystem;

// What the layout needs from outside the layout file.
struct LabelEnvironment {
    CodePage codePage{"CP950"};
    // The print queues; none when the job goes to a file or device (no queue is looked up).
    PrintSystem* printers = nullptr;
    // Resolution in dots per inch given on the command line; 0 when not given.
    int dpi = 0;
    // The program's own folder, with its trailing "/".
    std::string programFolder;
    // The queue chosen on the command line: the job goes there whatever the layout's Device=
    // names (which still names the printer model). Empty when not chosen.
    std::string queue;
    // The queue for a layout without Device= (from the environment or the system's default);
    // empty: the first queue.
    std::string defaultQueue;
    // When not empty, every image drawn for a text or a drawn barcode is also written there
    // as a PNG file, to look at.
    std::string debugPngDir;
    // The regular file the job's output replaces, and the name it was given; an image or a
    // data file the layout reads must not be that file.
    std::optional<FileIdentity> outputFile;
    std::string outputName;
    // The same for the check's report file.
    std::optional<FileIdentity> reportFile;
    std::string reportName;

    // Raises when the file `input`, which the layout reads, is the job's output or the
    // report: writing them would destroy it.
    void RefuseOutputs(const std::string& input) const;
};

class LabelLayout final : public LayoutFacts {
  public:
    explicit LabelLayout(LabelEnvironment env);
    ~LabelLayout() override;
    LabelLayout(const LabelLayout&) = delete;
    LabelLayout& operator=(const LabelLayout&) = delete;

    void LoadFromIni(const std::string& fileName);
    // Loads layout text as if read from a file of that name (tests).
    void LoadFromText(std::string_view text, const std::string& fileName = "SET.INI");

    FileLookup FindFile(const std::string& name, const std::string& where = "") const override;
    void RefuseOutputs(const std::string& input) const override;
    const std::string& PictureFolder() const override { return env_.debugPngDir; }
    const std::string& ProgramFolder() const override { return env_.programFolder; }

    // Index of the printer in the queue list, or -1.
    std::int32_t FindPrinter(std::string_view name) const;
    // Whole dots per millimetre of the printer; 8 when it cannot be told.
    std::int32_t PrinterDotsPerMm(const std::string& name) const;

    const LabelEnvironment& Environment() const { return env_; }
    const CodePage& Code() const override { return env_.codePage; }

    // Counts the loads; what a job kept for the objects of one load is no good for the next.
    std::uint64_t LoadCount() const { return loadCount_; }

    // The settings of one model family, or null when the layout has none.
    template <typename T>
    const T* Settings() const {
        for (const auto& m : models) {
            if (const T* s = dynamic_cast<const T*>(m.get()))
                return s;
        }
        return nullptr;
    }

    // The layout file's folder, with its trailing "/"; empty for the current folder.
    std::string folder;
    // The queue the job goes to when it was chosen outside the layout; empty: the queue that
    // the layout's Device= names.
    std::string queueName;

    // The [Printer] section and what follows from it (with the facts of LayoutFacts).
    std::string printerName;
    double labelHeightMm = 0.0;
    std::string darkness;
    std::string speed;
    std::int32_t widthDots = 0;
    std::int32_t heightDots = 0;
    std::int32_t qtyStart = 0;
    std::int32_t qtyLength = 0;
    std::int32_t qtyFixed = 0;
    std::int32_t cutter = 0;
    std::int32_t cutMode = 0;
    std::int32_t maxPrintWidthDots = 0;
    std::int32_t delayMs = 0;
    std::int32_t jobSplit = 0;
    std::int32_t zeroSlash = 0;
    std::int32_t clearMemory = 0;
    // The data file's first line names the fields (HeaderLine=1).
    bool headerLine = false;
    // The field that holds the quantity, by name (QtyField=); empty: QtyStart says where.
    std::string qtyField;

    ModelSettingsSet models;
    PrinterTraits traits;
    ObjectList objects;

  private:
    void LoadSections(const LayoutFile& file);
    void ReadPrinterSection(const LayoutFile& file, const std::string& section);
    void ApplyHorizontalOffset();

    LabelEnvironment env_;
    std::uint64_t loadCount_ = 0;
};

}  // namespace quern
