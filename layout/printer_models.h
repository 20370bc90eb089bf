// Printer models: the settings sections a layout may carry for one printer family, each a
// class in the table of models (printer_models.cpp), and the facts about the printer that the
// job header and the job end read, worked out once from the printer name and these sections.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "objects/label_object.h"

namespace quern {

// In the order of their blocks in the job header.
enum class ModelFamily { Nr, Ns, KSeries, Nu };

// What a printer family changes in the common job header and at the job end, as data. A
// layout belongs to a family when it carries one of the family's settings sections, or when
// the printer's name holds the family's mark; it may belong to several, and then the header
// does what any of them asks.
struct PrinterFamily {
    ModelFamily family;
    std::string_view nameMark;  // empty: only a settings section tells
    bool sendsDarkness;         // the darkness command, in place of the base reference
    bool sendsLabelSize;        // the label size: height and width in dots
    bool clearsMemory;          // the memory clear at the job end, when the layout asks
    bool leftAligned;           // the label lies at the left of the head: no horizontal offset
};

// clang-format off
inline constexpr PrinterFamily kPrinterFamilies[] = {
    // family               mark  darkness label size clears memory left-aligned
    {ModelFamily::Nr,       "NR", true,    true,      true,         true},
    {ModelFamily::Ns,       "",   false,   true,      false,        true},
    {ModelFamily::KSeries,  "",   false,   false,     false,        false},
    {ModelFamily::Nu,       "NU", true,    true,      true,         true},
};
// clang-format on
inline constexpr std::size_t kModelFamilies = std::size(kPrinterFamilies);

constexpr bool FamiliesInOrder() {
    for (std::size_t i = 0; i < kModelFamilies; ++i) {
        if (kPrinterFamilies[i].family != static_cast<ModelFamily>(i))
            return false;
    }
    return true;
}
static_assert(FamiliesInOrder(), "one row a family, in the order of ModelFamily");

class ModelSettings {
  public:
    using TableBase = ModelSettings;  // what the table of models makes (objects/table_maker.h)

    virtual ~ModelSettings() = default;

    std::string name;  // the section the settings were loaded from

    virtual ModelFamily Family() const = 0;
    virtual void Load(const SectionReader& section) = 0;
    // The family's own settings block at the top of the job header; nothing when it has none.
    virtual void AppendHeader(std::string& out) const = 0;
};

// Sections "NR20", "NR40", "NR41", "NR28": numbers.
class NrSettings final : public ModelSettings {
  public:
    ModelFamily Family() const override { return ModelFamily::Nr; }
    void Load(const SectionReader& section) override;
    void AppendHeader(std::string& out) const override;

    double headOffsetMm = 0.0;  // no command sends it
    std::int32_t backFeed = 0;
    std::int32_t printMode = 1;
    std::int32_t sensorType = 2;
    std::int32_t pitchOffset = 19;
    std::int32_t printDarkness = 200;
    std::int32_t mediaAdjustment = 3300;
    std::int32_t clearMemory = 0;  // no command sends it
};

// Sections "NS40", "NS41", "NS48v", "NS42v": texts sent as written.
class NsSettings final : public ModelSettings {
  public:
    ModelFamily Family() const override { return ModelFamily::Ns; }
    void Load(const SectionReader& section) override;
    void AppendHeader(std::string& out) const override;

    std::string printType = "0";
    std::string pitchOffset = "+20";
    std::string tearOffset = "+00";
    std::string sensorType = "1";
    std::string labelSelect = "0";
    std::string printDarkness = "C";  // the darkness-range letter; no command sends it
};

// Sections "NU48", "NU28", "NU42": texts sent as written.
class NuSettings final : public ModelSettings {
  public:
    ModelFamily Family() const override { return ModelFamily::Nu; }
    void Load(const SectionReader& section) override;
    void AppendHeader(std::string& out) const override;

    std::string printType = "0";
    std::string printMode = "0";
    std::string pitchOffset;  // empty: not sent
    std::string tearOffset;   // empty: not sent
    std::string sensorType = "1";
    std::string reserved;  // no key fills it
    std::string printDarkness = "B";
};

// Section "KSeries": texts kept, none of them sent.
class KSeriesSettings final : public ModelSettings {
  public:
    ModelFamily Family() const override { return ModelFamily::KSeries; }
    void Load(const SectionReader& section) override;
    void AppendHeader(std::string&) const override {}

    std::string darknessRange = "A";
    std::string sensorType = "1";
    std::string printType = "0";
    std::string printMode = "0";
    std::string pitchOffsetType = "3";
};

// One settings section name and the class that loads it.
struct PrinterModel {
    std::string_view section;
    std::unique_ptr<ModelSettings> (*make)();
};

// The settings sections, in the order they are loaded (before the object sections); a later
// section of a family replaces an earlier one.
std::span<const PrinterModel> PrinterModels();

// The settings a layout carries, at most one a family, in the order of ModelFamily (which is
// also the order of their blocks in the job header).
using ModelSettingsSet = std::array<std::unique_ptr<ModelSettings>, kModelFamilies>;

// What the job header and job end need to know about the printer: what its families ask
// (any of them), and what its name says.
struct PrinterTraits {
    bool sendsDarkness = false;
    bool sendsLabelSize = false;
    bool clearsMemory = false;
    bool leftAligned = false;
    bool wideHead = false;     // "904" in the printer name: 1984 dots across
    bool nameEndsInE = false;  // sends the label size with the full print width

    static PrinterTraits From(std::string_view printerName, const ModelSettingsSet& models);
};

// The darkness-range letter the model sections name: the NS series' PrintDarkness, then the
// KSeries DarkNessRange, then the NU series' PrintDarkness, each later one replacing the
// earlier; empty without any of these sections. The header's darkness command does not use
// it: it keeps sending "B", which is what the printers have always received.
std::string ModelDarknessRange(const ModelSettingsSet& models);

}  // namespace quern
