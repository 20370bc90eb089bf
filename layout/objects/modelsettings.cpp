/*
 * Reads the printer model sections of a layout and builds the commands sent ahead of the labels.
 * Each loader leaves a settings object and a flag on the label. JobHeader then tests the objects
 * to decide which model headers to write, while CommonHeader tests the flags to shape the part
 * shared by the models. Loading must therefore be finished before a header is built.
 */
#include "layout/objects/modelsettings.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "layout/kirolabel.h"

namespace quern {

namespace {

// Model setting texts are kept to 255 bytes.
std::string ReadSettingText(const TKiroIniFile& ini, const std::string& section,
                            std::string_view key, std::string_view def) {
    return ini.ReadString(section, key, def).substr(0, 255);
}

}  // namespace

void TKiroLabel::LoadNRSettings(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto s = std::make_unique<TKiroNRSeting>();
    s->Name = section;
    // The default passed for a missing key is the value the new object was constructed with, so
    // defaults live in the settings types rather than here.
    s->HeadOffset = ini.ReadFloat(section, "HeadOffset", s->HeadOffset);
    s->BackFeed = ini.ReadInteger(section, "BackFeed", s->BackFeed);
    s->PrintMode = ini.ReadInteger(section, "PrintMode", s->PrintMode);
    s->SensorType = ini.ReadInteger(section, "SensorType", s->SensorType);
    s->PitchOffset = ini.ReadInteger(section, "PitchOffset", s->PitchOffset);
    s->PrintDarkness = ini.ReadInteger(section, "PrintDarkness", s->PrintDarkness);
    s->MediaAdjustment = ini.ReadInteger(section, "MediaAdjustment", s->MediaAdjustment);
    s->ClearMemory = ini.ReadInteger(section, "ClearMemory", s->ClearMemory);
    // Stored after all keys are read, so an exception on the way leaves the label's earlier
    // settings in place. A second section of this kind replaces the first one whole.
    NRSettings = std::move(s);
    // Read by CommonHeader, which treats this flag and NUFamily alike.
    NRFamily = true;
}

void TKiroLabel::LoadNSSettings(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto s = std::make_unique<TKiroNSSeting>();
    s->Name = section;
    s->PrintType = ReadSettingText(ini, section, "PrintType", s->PrintType);
    s->PitchOffset = ReadSettingText(ini, section, "PitchOffset", s->PitchOffset);
    s->TearOffset = ReadSettingText(ini, section, "TearOffset", s->TearOffset);
    s->SensorType = ReadSettingText(ini, section, "SensorType", s->SensorType);
    s->LabelSelect = ReadSettingText(ini, section, "LabelSelect", s->LabelSelect);
    s->PrintDarkness = ReadSettingText(ini, section, "PrintDarkness", s->PrintDarkness);
    NSSettings = std::move(s);
    // Unlike the two family flags, this one affects just the size command in CommonHeader; the
    // darkness command stays out and the A3 command stays in.
    NSSection = true;
}

void TKiroLabel::LoadNUSettings(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto s = std::make_unique<TKiroNUSeting>();
    s->Name = section;
    s->PrintType = ReadSettingText(ini, section, "PrintType", s->PrintType);
    s->PrintMode = ReadSettingText(ini, section, "PrintMode", s->PrintMode);
    s->PitchOffset = ReadSettingText(ini, section, "PitchOffset", s->PitchOffset);
    s->TearOffset = ReadSettingText(ini, section, "TearOffset", s->TearOffset);
    s->SensorType = ReadSettingText(ini, section, "SensorType", s->SensorType);
    s->PrintDarkness = ReadSettingText(ini, section, "PrintDarkness", s->PrintDarkness);
    NUSettings = std::move(s);
    NUFamily = true;
}

void TKiroLabel::LoadKSeriesSettings(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto s = std::make_unique<TKiroNWSeting>();
    s->Name = section;
    s->DarkNessRange = ReadSettingText(ini, section, "DarkNessRange", s->DarkNessRange);
    s->SensorType = ReadSettingText(ini, section, "SensorType", s->SensorType);
    s->PrintType = ReadSettingText(ini, section, "PrintType", s->PrintType);
    s->PrintMode = ReadSettingText(ini, section, "PrintMode", s->PrintMode);
    s->PitchOffsetType = ReadSettingText(ini, section, "PitchOffsetType", s->PitchOffsetType);
    KSeriesSettings = std::move(s);
    KSeriesSection = true;
}

// When several model sections are loaded, the last test that holds wins: NU over KSeries over NS.
// With "A" from NS and "B" from NU the result is "B". An empty text in a later section also
// replaces an earlier letter, and without these sections the result is empty.
std::string ModelDarknessRange(const TKiroLabel& label) {
    std::string letter;
    if (label.NSSettings)
        letter = label.NSSettings->PrintDarkness;
    if (label.KSeriesSettings)
        letter = label.KSeriesSettings->DarkNessRange;
    if (label.NUSettings)
        letter = label.NUSettings->PrintDarkness;
    return letter;
}

// The model parts come first, in this fixed order, and the common part closes the header even when
// no model section was loaded.
std::string TKiroGIN::JobHeader() const {
    std::string out;
    if (Label.NRSettings)
        out += NRHeader();
    if (Label.NSSettings)
        out += NSHeader();
    if (Label.KSeriesSettings)
        out += KSeriesHeader();
    if (Label.NUSettings)
        out += NUHeader();
    out += CommonHeader();
    return out;
}

std::string TKiroGIN::NRHeader() const {
    if (!Label.NRSettings)
        return {};
    const TKiroNRSeting& s = *Label.NRSettings;
    std::string out;
    AppendFramed(out, "CP", IntText(s.PrintMode));
    AppendFramed(out, "CI", IntText(s.SensorType));
    AppendFramed(out, "CE", IntText(s.BackFeed));
    AppendFramed(out, "CD",
                 PadDecimal(s.PrintDarkness, 3) + "," + PadDecimal(s.MediaAdjustment, 4));
    // The sign is always written; the magnitude is taken in 64 bits so that the most
    // negative offset keeps its digits.
    const long long pitch = s.PitchOffset;
    // An offset of -5 gives "-5", 5 gives "+5" and 0 gives "+0".
    AppendFramed(out, "CB", (pitch < 0 ? "-" : "+") + IntText(pitch < 0 ? -pitch : pitch));
    return out;
}

std::string TKiroGIN::NSHeader() const {
    if (!Label.NSSettings)
        return {};
    const TKiroNSSeting& s = *Label.NSSettings;
    // The ESC A written here is closed by the ESC Z at the end, so the block stands by itself
    // ahead of the next header part. An empty setting does not drop its command; the code is then
    // sent with nothing after it.
    std::string out{ESC, 'A'};
    out += {ESC, 'P', 'O', '3'};
    out += s.PitchOffset;
    out += {ESC, 'Y', 'E'};
    out += s.LabelSelect;
    out += {ESC, 'I', 'G'};
    out += s.SensorType;
    out += {ESC, 'P', 'H'};
    out += s.PrintType;
    out += {ESC, 'P', 'O', '2'};
    out += s.TearOffset;
    out += {ESC, 'Z'};
    return out;
}

std::string TKiroGIN::KSeriesHeader() const {
    // The KSeries settings are kept but sent by no command.
    return {};
}

std::string TKiroGIN::NUHeader() const {
    if (!Label.NUSettings)
        return {};
    const TKiroNUSeting& s = *Label.NUSettings;
    std::string out{ESC, 'A'};
    // Both offsets in this header are optional: an empty text drops the whole command, not just
    // its number. Sensor type, print type and print mode are written even when empty.
    if (!s.PitchOffset.empty()) {
        out += ESC;
        out += "PC20,";
        out += s.PitchOffset;
    }
    out += ESC;
    out += "PC10,";
    out += s.SensorType;
    out += ESC;
    out += "PC1,";
    out += s.PrintType;
    out += ESC;
    out += "PC4,";
    out += s.PrintMode;
    // Just an exact capital "B" adds this command; any other setting, "b" included, sends nothing.
    if (s.PrintDarkness == "B") {
        out += ESC;
        out += "PC8,B";
    }
    if (!s.TearOffset.empty()) {
        out += ESC;
        out += "PC21,";
        out += s.TearOffset;
    }
    out += {ESC, 'Z'};
    return out;
}

std::string TKiroGIN::CommonHeader() const {
    const TKiroLabel& l = Label;
    const bool family = l.NRFamily || l.NUFamily;
    std::string out{ESC, 'A'};
    // The limit is 178 mm in dots and is inclusive: at 8 dots per millimetre it is 1424, so a
    // height of 1424 adds the command and 1423 does not.
    if (static_cast<double>(l.HeightDots) >= 178 * l.DotsPerMm)
        out += {ESC, 'E', 'X', '0'};
    out += {ESC, 'A', 'R'};
    if (!family) {
        out += ESC;
        out += "A3H0001V0001";
    }
    out += {ESC, 'C', 'S'};
    out += l.Speed;
    if (family) {
        out += {ESC, '#', 'E'};
        out += l.Darkness;
        // The printers take "B" here whatever the model sections name (ModelDarknessRange).
        out += 'B';
    }
    // The size command is height first, then width, each padded to four places with no separator.
    if (family || l.NSSection) {
        out += {ESC, 'A', '1'};
        AppendPadded(out, l.HeightDots, 4);
        AppendPadded(out, l.WidthDots, 4);
    } else if (!l.PrinterName.empty() && l.PrinterName.back() == 'e') {
        // Here the widest printable width takes the place of the label's own width. The test
        // before it checks for an empty name first, because back() must not be called on an empty
        // string.
        out += {ESC, 'A', '1'};
        AppendPadded(out, l.HeightDots, 4);
        AppendPadded(out, l.MaxPrintWidth, 4);
    }
    // A negative value means not set and sends nothing, while 0 is a real setting and is sent.
    if (l.ZeroSlash >= 0) {
        out += {ESC, 'W'};
        out += IntText(l.ZeroSlash);
    }
    out += {ESC, 'Z'};
    return out;
}

}  // namespace quern
