// The label model (TKiroLabel: the layout's printer settings and its objects, with the
// loaders) and the command generator (TKiroGIN: one generator per object kind, the job
// header, the label body and tail, and the job run).
//
// Each object kind lives in one file under layout/objects/: its class, its loader and its
// generator side by side. This header only declares them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fields/kirofnc.h"
#include "layout/kiroini.h"
#include "layout/kirolibs.h"
#include "platform/codepage.h"

namespace quern {

class PrintSystem;
class JobSink;
class FontEngine;

class TKiroIntFont;
class TKiroVectorFont;
class TKiroRasierFont;
class TKiroBarcode;
class TKiroVarBarCode;
class TKiroEUCode;
class TKiroQRCode;
class TKiroPDF417;
class TKiroMicroPDF417;
class TKiroDataMatrix;
class TKiroUHF;
class TKiroLineBox;
class TKiroReverse;
class TKiroCopyArea;
class TKiroText;
class TCBarCode;
class TKiroGraphy;
class TKiroNRSeting;
class TKiroNSSeting;
class TKiroNUSeting;
class TKiroNWSeting;

// What the label model needs from outside the layout file.
struct LabelEnvironment {
    CodePage codePage{"CP950"};
    // The print queues; none when the job goes to a file or device (no queue is looked up).
    PrintSystem* printers = nullptr;
    // Resolution in dots per inch given on the command line; 0 when not given.
    int dpi = 0;
    // The program's own folder, with its trailing "/".
    std::string programFolder;
    // When not empty, every image drawn for a text or a drawn barcode is also written there
    // as a PNG file, to look at.
    std::string debugPngDir;
};

class TKiroLabel {
  public:
    explicit TKiroLabel(LabelEnvironment env);
    ~TKiroLabel();
    TKiroLabel(const TKiroLabel&) = delete;
    TKiroLabel& operator=(const TKiroLabel&) = delete;

    void LoadFromIni(const std::string& fileName);
    // Loads layout text as if read from a file of that name (tests).
    void LoadFromText(std::string_view text, const std::string& fileName = "SET.INI");

    // Index of the printer in the queue list, or -1.
    std::int32_t FindPrinter(std::string_view name) const;
    // Whole dots per millimetre of the printer; 8 when it cannot be told.
    std::int32_t PrinterDotsPerMm(const std::string& name) const;

    const LabelEnvironment& Environment() const { return env_; }
    const CodePage& Code() const { return env_.codePage; }

    // Whole dots for a length or vertical position in millimetres (halves away from zero).
    std::int32_t Dots(double mm) const;
    bool IsFixedLength() const { return RecordFormat == "FixedLength"; }

    // The layout reader; exists only while LoadFromIni runs.
    const TKiroIniFile& Ini() const { return *reader_; }
    // Reads "Horizontal" and "Vertical" into the object (defaults in millimetres).
    void ReadPosition(TKiroObject& object, double def = 0.0) const;
    // Reads the template key, appends "." and parses it.
    ValueTemplate ReadTemplate(const std::string& section, std::string_view key,
                               std::string_view def = "") const;
    // The ValueType key's first byte, "C" when absent or empty.
    char ReadValueType(const std::string& section) const;

    // Section loaders: each creates one object from its section and appends it to Objects.
    void LoadIntFont(const std::string& section);
    void LoadVectorFont(const std::string& section);
    void LoadRasierFont(const std::string& section);
    void LoadBarcodeSection(const std::string& section);  // appends what LoadBarcode returns
    void LoadVarBarCode(const std::string& section);
    void LoadEUCode(const std::string& section);
    void LoadQRCode(const std::string& section);
    void LoadPDF417(const std::string& section);
    void LoadMicroPDF417(const std::string& section);
    void LoadDataMatrix(const std::string& section);
    void LoadUHF(const std::string& section);
    void LoadLineBox(const std::string& section);
    void LoadReverse(const std::string& section);
    void LoadCopyArea(const std::string& section);
    void LoadText(const std::string& section);
    void LoadCBarCode(const std::string& section);
    void LoadGraphy(const std::string& section);
    void LoadNRSettings(const std::string& section);
    void LoadNSSettings(const std::string& section);
    void LoadNUSettings(const std::string& section);
    void LoadKSeriesSettings(const std::string& section);

    // The [Printer] section and what follows from it.
    std::string PrinterName;
    TKiroObjList Objects;
    double LabelWidth = 0.0;
    double LabelHeight = 0.0;
    std::string Darkness;
    std::string Speed;
    double DotsPerMm = 0.0;
    std::int32_t WidthDots = 0;
    std::int32_t HeightDots = 0;
    std::int32_t QtyStart = 0;
    std::int32_t QtyLength = 0;
    std::int32_t QtyFixed = 0;
    std::int32_t Cutter = 0;
    std::int32_t CutMode = 0;
    std::int32_t MaxPrintWidth = 0;
    std::int32_t DelayMs = 0;
    std::int32_t HorizontalOffset = 0;
    bool NSSection = false;
    bool NRFamily = false;
    bool KSeriesSection = false;
    bool NUFamily = false;
    std::int32_t JobSplit = 0;
    std::int32_t ZeroSlash = 0;
    std::unique_ptr<TKiroNRSeting> NRSettings;
    std::unique_ptr<TKiroNSSeting> NSSettings;
    std::unique_ptr<TKiroNWSeting> KSeriesSettings;
    std::unique_ptr<TKiroNUSeting> NUSettings;
    std::int32_t ClearMemory = 0;
    std::string RecordFormat;
    char DelimitedChar = 0;

    // Family tests on the printer name.
    bool NameHasNU() const;
    bool NameHasNR() const;
    bool NameHas904() const;

  private:
    void LoadSections();
    void ReadPrinterSection(const std::string& section);
    void ApplyHorizontalOffset();

    LabelEnvironment env_;
    std::unique_ptr<TKiroIniFile> reader_;
};

class TKiroGIN {
  public:
    explicit TKiroGIN(LabelEnvironment env);
    ~TKiroGIN();
    TKiroGIN(const TKiroGIN&) = delete;
    TKiroGIN& operator=(const TKiroGIN&) = delete;

    TKiroLabel Label;
    std::string DataFileName;

    // Job header, once before the first label.
    std::string JobHeader() const;
    std::string NRHeader() const;
    std::string NSHeader() const;
    std::string KSeriesHeader() const;
    std::string NUHeader() const;
    std::string CommonHeader() const;

    // Millimetres to dots: the horizontal rule adds the offset before rounding and 1 after.
    std::int32_t HorizontalDots(std::int32_t offset, double mm) const;
    // The object's value for this record: fixed-length or delimited, as the layout says.
    std::string ComposeValue(const ValueTemplate& tpl, char valueType,
                             std::string_view record) const;

    // ESC "A" and the commands of every object, in list order.
    std::string LabelBody(std::string_view record) const;
    // Appends ESC "A" and the commands of every object to out. While an object's generator
    // runs, *current (when given) points to that object, so that an error can name it.
    void AppendLabelBody(std::string_view record, std::string& out,
                         const TKiroObject** current = nullptr) const;

    // Object generators: the command string of one object for one record; empty when the
    // object prints nothing on this label.
    std::string IntFontCommands(const TKiroIntFont& o, std::string_view record) const;
    std::string VectorFontCommands(const TKiroVectorFont& o, std::string_view record) const;
    std::string RasierFontCommands(const TKiroRasierFont& o, std::string_view record) const;
    std::string BarcodeCommands(const TKiroBarcode& o, std::string_view record) const;
    std::string VarBarCodeCommands(const TKiroVarBarCode& o, std::string_view record) const;
    std::string EUCodeCommands(const TKiroEUCode& o, std::string_view record) const;
    std::string QRCodeCommands(const TKiroQRCode& o, std::string_view record) const;
    std::string PDF417Commands(const TKiroPDF417& o, std::string_view record) const;
    std::string MicroPDF417Commands(const TKiroMicroPDF417& o, std::string_view record) const;
    std::string DataMatrixCommands(const TKiroDataMatrix& o, std::string_view record) const;
    std::string UHFCommands(const TKiroUHF& o, std::string_view record) const;
    std::string LineBoxCommands(const TKiroLineBox& o, std::string_view record) const;
    std::string ReverseCommands(const TKiroReverse& o, std::string_view record) const;
    std::string CopyAreaCommands(const TKiroCopyArea& o, std::string_view record) const;
    std::string TrueTypeTextCommands(const TKiroText& o, std::string_view record) const;
    std::string CBarCodeCommands(const TCBarCode& o, std::string_view record) const;
    std::string GraphicFileCommands(const TKiroGraphy& o, std::string_view record) const;

    // The whole data file of a two-dimensional code, every byte kept.
    std::string ReadStreamText(const std::string& fileName) const;

    // The host fonts, set up on first use and kept for the run.
    FontEngine& Fonts() const;

    // Runs the job over DataFileName into the sink, and finishes it.
    void Run(JobSink& sink);
    // Looks the layout's printer up among the queues, starts a raw job there and runs it.
    void RunOnQueue(PrintSystem& printers);

    // Reports the number of records done after each label while the job runs.
    using ProgressFn = void (*)(void* context, std::int64_t done);
    void SetProgress(ProgressFn fn, void* context) {
        progress_ = fn;
        progressContext_ = context;
    }

  private:
    mutable std::unique_ptr<FontEngine> fonts_;
    ProgressFn progress_ = nullptr;
    void* progressContext_ = nullptr;
};

}  // namespace quern
