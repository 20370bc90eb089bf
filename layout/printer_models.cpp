/*
 * Links the section names of printer models to settings classes, fills those settings from a
 * layout section and writes the header commands of the NR, NS and NU families. Loading passes each
 * member's present value as the default, so an absent key leaves it unchanged. The printer traits
 * and the darkness letter are then worked out from which families have an entry in the settings
 * set.
 */
#include "layout/printer_models.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/table_maker.h"

namespace quern {

namespace {

// The table of printer models. A new family is its value of ModelFamily, its row of
// kPrinterFamilies and its settings class in printer_models.h, and its rows here.
// clang-format off
constexpr PrinterModel kPrinterModels[] = {
    {"NR20", &Make<NrSettings>},
    {"NR40", &Make<NrSettings>},
    {"NR41", &Make<NrSettings>},
    {"NR28", &Make<NrSettings>},
    {"NS40", &Make<NsSettings>},
    {"NS41", &Make<NsSettings>},
    {"NS48v", &Make<NsSettings>},
    {"NS42v", &Make<NsSettings>},
    {"NU48", &Make<NuSettings>},
    {"NU28", &Make<NuSettings>},
    {"NU42", &Make<NuSettings>},
    {"KSeries", &Make<KSeriesSettings>},
};
// clang-format on

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The family's enum value is its index in the set. Gives null when the family has no settings; the
// set keeps ownership of what is returned.
const ModelSettings* Of(const ModelSettingsSet& models, ModelFamily family) {
    return models[static_cast<std::size_t>(family)].get();
}

}  // namespace

std::span<const PrinterModel> PrinterModels() {
    return kPrinterModels;
}

void NrSettings::Load(const SectionReader& s) {
    headOffsetMm = s.Float("HeadOffset", headOffsetMm);
    backFeed = s.Integer("BackFeed", backFeed);
    printMode = s.Integer("PrintMode", printMode);
    sensorType = s.Integer("SensorType", sensorType);
    pitchOffset = s.Integer("PitchOffset", pitchOffset);
    printDarkness = s.Integer("PrintDarkness", printDarkness);
    mediaAdjustment = s.Integer("MediaAdjustment", mediaAdjustment);
    clearMemory = s.Integer("ClearMemory", clearMemory);
}

void NrSettings::AppendHeader(std::string& out) const {
    AppendFramed(out, code::kPrintMode, IntText(printMode));
    AppendFramed(out, code::kSensorType, IntText(sensorType));
    AppendFramed(out, code::kBackFeed, IntText(backFeed));
    // Both numbers are padded with zeros: darkness 50 and adjustment 300 go out as 050,0300.
    AppendFramed(out, code::kDarknessAndMediaAdjustment,
                 PadDecimal(printDarkness, 3) + "," + PadDecimal(mediaAdjustment, 4));
    // The sign is always written; the magnitude is taken in 64 bits so that the most
    // negative offset keeps its digits.
    const long long pitch = pitchOffset;
    // For example 19 is sent as +19, 0 as +0 and -5 as -5.
    AppendFramed(out, code::kPitchOffset,
                 (pitch < 0 ? "-" : "+") + IntText(pitch < 0 ? -pitch : pitch));
}

void NsSettings::Load(const SectionReader& s) {
    printType = s.Text("PrintType", printType);
    pitchOffset = s.Text("PitchOffset", pitchOffset);
    tearOffset = s.Text("TearOffset", tearOffset);
    sensorType = s.Text("SensorType", sensorType);
    labelSelect = s.Text("LabelSelect", labelSelect);
    printDarkness = s.Text("PrintDarkness", printDarkness);
}

// The texts go out unchecked between label start and label end. An empty text still sends its
// command, unlike the offsets of NuSettings.
void NsSettings::AppendHeader(std::string& out) const {
    AppendCommand(out, code::kLabelStart);
    AppendCommand(out, code::kPitchOffsetAlt);
    out += pitchOffset;
    AppendCommand(out, code::kLabelSelect);
    out += labelSelect;
    AppendCommand(out, code::kSensorSelect);
    out += sensorType;
    AppendCommand(out, code::kPrintType);
    out += printType;
    AppendCommand(out, code::kTearOffset);
    out += tearOffset;
    AppendCommand(out, code::kLabelEnd);
}

void NuSettings::Load(const SectionReader& s) {
    printType = s.Text("PrintType", printType);
    printMode = s.Text("PrintMode", printMode);
    pitchOffset = s.Text("PitchOffset", pitchOffset);
    tearOffset = s.Text("TearOffset", tearOffset);
    sensorType = s.Text("SensorType", sensorType);
    printDarkness = s.Text("PrintDarkness", printDarkness);
}

void NuSettings::AppendHeader(std::string& out) const {
    // "PC" number "," value: the printer's numbered custom settings.
    const auto custom = [&out](std::string_view number, std::string_view value) {
        AppendCommand(out, code::kPrinterCustom);
        out += number;
        out += ',';
        out += value;
    };
    AppendCommand(out, code::kLabelStart);
    // An empty offset means the setting is not sent at all, rather than sent with no value.
    if (!pitchOffset.empty())
        custom("20", pitchOffset);
    custom("10", sensorType);
    custom("1", printType);
    custom("4", printMode);
    // Only the exact text B sends setting 8; any other text, a lower-case b included, sends
    // nothing.
    if (printDarkness == "B")
        custom("8", "B");
    if (!tearOffset.empty())
        custom("21", tearOffset);
    AppendCommand(out, code::kLabelEnd);
}

void KSeriesSettings::Load(const SectionReader& s) {
    darknessRange = s.Text("DarkNessRange", darknessRange);
    sensorType = s.Text("SensorType", sensorType);
    printType = s.Text("PrintType", printType);
    printMode = s.Text("PrintMode", printMode);
    pitchOffsetType = s.Text("PitchOffsetType", pitchOffsetType);
}

// Merges the traits of every family that applies. A flag set by one family is not cleared by
// another, so the order of the rows does not matter.
PrinterTraits PrinterTraits::From(std::string_view printerName, const ModelSettingsSet& models) {
    PrinterTraits t;
    for (const PrinterFamily& f : kPrinterFamilies) {
        // A family applies when it has settings or when its mark occurs in the printer name. The
        // empty mark must be ruled out first, because an empty text is found in every name and
        // would make the family apply to all printers.
        if (Of(models, f.family) == nullptr &&
            (f.nameMark.empty() || !Contains(printerName, f.nameMark)))
            continue;
        t.sendsDarkness = t.sendsDarkness || f.sendsDarkness;
        t.sendsLabelSize = t.sendsLabelSize || f.sendsLabelSize;
        t.clearsMemory = t.clearsMemory || f.clearsMemory;
        t.leftAligned = t.leftAligned || f.leftAligned;
    }
    // Both name tests are case-sensitive and independent of the families: a name ending in 904e
    // sets both flags, one ending in 904E only the first.
    t.wideHead = Contains(printerName, "904");
    t.nameEndsInE = printerName.ends_with('e');
    return t;
}

// Later families win: with NS letter C and NU letter B the result is B. A family that is present
// replaces the letter even when its own text is empty, and one that is absent is passed over,
// since dynamic_cast of a null pointer gives null.
std::string ModelDarknessRange(const ModelSettingsSet& models) {
    std::string letter;
    if (const auto* ns = dynamic_cast<const NsSettings*>(Of(models, ModelFamily::Ns)))
        letter = ns->printDarkness;
    if (const auto* k = dynamic_cast<const KSeriesSettings*>(Of(models, ModelFamily::KSeries)))
        letter = k->darknessRange;
    if (const auto* nu = dynamic_cast<const NuSettings*>(Of(models, ModelFamily::Nu)))
        letter = nu->printDarkness;
    return letter;
}

}  // namespace quern
