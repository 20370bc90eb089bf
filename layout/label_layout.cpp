/*
 * Fills a label layout from a layout file or from text in memory. Both loaders parse into a
 * LayoutFile and hand it to LoadSections, which takes the printer section first, then the model
 * sections, then the objects, because the traits, the offset and the objects depend on values set
 * before them. Section names are struck off a list as they are used, and those left over are
 * offered to the object factory. The environment given at construction supplies the print queues
 * and the resolution.
 */
#include "layout/label_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fields/numtext.h"
#include "layout/layout_file.h"
#include "objects/object_kinds.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

// Removes the first name equal to `name` (ASCII case folded); true when there was one.
bool TakeSection(std::vector<std::string>& names, std::string_view name) {
    // Erasing the name keeps a section already used from being offered to the object factory. Only
    // one entry goes, so a repeated name stays in the list.
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (SameTextAscii(*it, name)) {
            names.erase(it);
            return true;
        }
    }
    return false;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiUpper(c);
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The delimiter key: "0x" and one or two hexadecimal digits, or its first byte; "," when
// empty. Other text after "0x" raises the conversion error, quoting the digits after "$".
char DelimiterOf(const std::string& text) {
    // "0x7C" keeps the digits "7C" and gives 7 * 16 + 12 = 124; digits after the second are
    // ignored.
    if (!text.starts_with("0x"))
        return text.empty() ? ',' : text[0];
    const std::string digits = text.substr(2, 2);
    int value = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            ThrowNotAnInteger("$" + digits);
        value = value * 16 + d;
    }
    // A bare "0x" never enters the loop, so without this check it would give the byte 0 as
    // delimiter.
    if (digits.empty())
        ThrowNotAnInteger("$");
    return static_cast<char>(value);
}

}  // namespace

void LabelEnvironment::RefuseOutputs(const std::string& input) const {
    if (outputFile)
        RefuseInputThatIsOutput(input, outputName, *outputFile);
    if (reportFile)
        RefuseInputThatIsReport(input, reportName, *reportFile);
}

LabelLayout::LabelLayout(LabelEnvironment env) : env_(std::move(env)) {}
LabelLayout::~LabelLayout() = default;

void LabelLayout::LoadFromIni(const std::string& fileName) {
    const LayoutFile file(fileName);
    LoadSections(file);
}

void LabelLayout::LoadFromText(std::string_view text, const std::string& fileName) {
    const LayoutFile file(fileName, text);
    LoadSections(file);
}

void LabelLayout::LoadSections(const LayoutFile& file) {
    // Counted before anything is read, so that even a load that raises an error half way no longer
    // matches the count of the one before.
    ++loadCount_;
    folder = std::string(FolderPart(file.FileName()));
    objects.Clear();
    for (auto& m : models)
        m.reset();

    std::vector<std::string> names = file.ReadSections();
    if (TakeSection(names, "Printer"))
        ReadPrinterSection(file, "Printer");
    // Model sections are read without the cap on integers that object sections get. The slot is
    // chosen by Family(), so of two models of one family the later in PrinterModels() stays.
    for (const PrinterModel& model : PrinterModels()) {
        if (!TakeSection(names, model.section))
            continue;
        std::unique_ptr<ModelSettings> settings = model.make();
        settings->name = std::string(model.section);
        settings->Load(SectionReader(file, *this, settings->name, false));
        models[static_cast<std::size_t>(settings->Family())] = std::move(settings);
    }
    // The traits need the printer name and the models, and the width limit and the offset need the
    // traits. At 8 dots per millimetre an ordinary head gives 104 * 8 = 832 dots.
    traits = PrinterTraits::From(printerName, models);
    maxPrintWidthDots =
        traits.wideHead ? 1984 : static_cast<std::int32_t>(std::trunc(104 * dotsPerMm));
    ApplyHorizontalOffset();

    // What is left is taken in file order, which becomes the order of the objects. A name for
    // which the factory gives no object is passed over without an error.
    for (const auto& name : names) {
        if (std::unique_ptr<LabelObject> object = MakeObjectForSection(name)) {
            object->name = name;
            object->Load(SectionReader(file, *this, name, true));
            objects.Add(std::move(object));
        }
    }
}

void LabelLayout::ReadPrinterSection(const LayoutFile& ini, const std::string& s) {
    printerName = ini.ReadString(s, "Device", "");
    // The queue chosen on the command line wins; the default queue counts only when Device= is
    // empty. Otherwise queueName stays empty and the printer is looked up by Device=.
    queueName = !env_.queue.empty() ? env_.queue : printerName.empty() ? env_.defaultQueue : "";
    if (env_.printers != nullptr && !queueName.empty()) {
        // A queue chosen outside the layout must be there by its exact name.
        const std::vector<std::string> names = env_.printers->PrinterNames();
        if (std::find(names.begin(), names.end(), queueName) == names.end())
            ThrowPrinterNotFound(queueName, names);
        dotsPerMm = PrinterDotsPerMm(queueName);
    } else if (env_.printers != nullptr) {
        // Unlike a queue chosen outside the layout, Device= may differ in case or be just the
        // beginning of a queue's name. On failure the queue list and the name sought are written
        // to two text files before the error is raised.
        if (FindPrinter(printerName) < 0) {
            WriteLinesFile("Prints.txt", env_.printers->PrinterNames());
            WriteLinesFile("prtname.txt", {printerName});
            throw QuernError("Q501", {{"name", printerName}});
        }
        dotsPerMm = PrinterDotsPerMm(printerName);
    } else {
        const int dpi = env_.dpi > 0 ? env_.dpi : 203;
        dotsPerMm = std::trunc(dpi / 25.4 + 0.5);
    }
    // ApplyHorizontalOffset leaves this alone for a left-aligned printer, so an offset from an
    // earlier load would otherwise remain.
    horizontalOffsetDots = 0;

    labelWidthMm = ini.ReadFloat(s, "Width", 32.0);
    labelHeightMm = ini.ReadFloat(s, "Height", 32.0);
    darkness = ini.ReadString(s, "DarkNess", "3").substr(0, 255);
    speed = ini.ReadString(s, "Speed", "3").substr(0, 255);
    widthDots = Dots(labelWidthMm);
    heightDots = Dots(labelHeightMm);
    qtyStart = ini.ReadInteger(s, "QtyStart", 0);
    qtyLength = ini.ReadInteger(s, "QtyLength", 0);
    qtyFixed = ini.ReadInteger(s, "QtyFixed", 1);
    cutter = ini.ReadInteger(s, "Cutter", 0);
    cutMode = ini.ReadInteger(s, "CutMode", 0);
    jobSplit = ini.ReadInteger(s, "JobSplit", 0);
    // A pause of hours after every label is a mistake, not a setting.
    const double delaySeconds = ini.ReadFloat(s, "DelayTime", 0);
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with values above 60. Negative values pass here and become 0 below; 1.5 becomes 1500 ms.
    if (!(delaySeconds <= 60)) {
        throw QuernError("Q117", {{"value", ini.ReadString(s, "DelayTime", "")}});
    }
    delayMs = static_cast<std::int32_t>(std::trunc(std::max(delaySeconds, 0.0) * 1000));
    zeroSlash = ini.ReadInteger(s, "ZeroSlash", -1);
    clearMemory = ini.ReadInteger(s, "ClearMemory", 0);
    recordFormat = ini.ReadString(s, "Format", "FixedLength").substr(0, 100);
    delimiter = DelimiterOf(ini.ReadString(s, "DelimitedChar", ","));
    strictDelimiter = ini.ReadInteger(s, "StrictDelimiter", 0) == 1;
    headerLine = ini.ReadInteger(s, "HeaderLine", 0) == 1;
    qtyField = ini.ReadString(s, "QtyField", "").substr(0, 255);
}

// With a limit of 832 dots, a 400-dot label gets offset 432 and widthDots becomes 832; an 880-dot
// label gets -48, raised to 0. The offset must be computed before widthDots is overwritten, so
// this can run only once after each reading of the width.
void LabelLayout::ApplyHorizontalOffset() {
    if (traits.leftAligned)
        return;
    horizontalOffsetDots = maxPrintWidthDots - widthDots;
    widthDots = maxPrintWidthDots;
    if (horizontalOffsetDots < 0)
        horizontalOffsetDots = 0;
}

FileLookup LabelLayout::FindFile(const std::string& name, const std::string& where) const {
    return quern::FindFile(name, {where, folder});
}

void LabelLayout::RefuseOutputs(const std::string& input) const {
    env_.RefuseOutputs(input);
}

// A full match anywhere in the list beats a prefix match: for "Label" and the queues "Label 300"
// and "label", the answer is 1, not 0. The prefix pass also lets an empty name find the first
// queue.
std::int32_t LabelLayout::FindPrinter(std::string_view name) const {
    if (env_.printers == nullptr)
        return -1;
    const std::vector<std::string> list = env_.printers->PrinterNames();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameTextAscii(list[i], name))
            return static_cast<std::int32_t>(i);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (StartsWithAscii(list[i], name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// A resolution from the command line outranks the queue's own. The quotient is rounded to the
// nearest whole number: 300 / 25.4 + 0.5 = 12.31 gives 12, and 203 gives 8.
std::int32_t LabelLayout::PrinterDotsPerMm(const std::string& name) const {
    int dpi = env_.dpi;
    if (dpi <= 0 && env_.printers != nullptr) {
        const std::int32_t index = FindPrinter(name);
        if (index >= 0) {
            const std::vector<std::string> list = env_.printers->PrinterNames();
            dpi = env_.printers->ResolutionDpi(list[static_cast<std::size_t>(index)]).value_or(0);
        }
    }
    if (dpi <= 0)
        return 8;
    return static_cast<std::int32_t>(std::trunc(dpi / 25.4 + 0.5));
}

}  // namespace quern
