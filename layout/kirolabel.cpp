/*
 * Turns layout text into a label model, then turns that model and a data record into printer
 * command bytes. Loading opens a reader, clears the old objects and settings, and takes the
 * sections in a fixed order: printer, models, horizontal offset, K series, then the objects,
 * chosen by name prefix. Later steps use the resolution and widths worked out by earlier ones, so
 * the order matters. For output, each object's kind selects a typed generator whose bytes follow
 * ESC "A", and a separate tail carries the cutter number and the quantity.
 */
#include "layout/kirolabel.h"

#include <array>
#include <cmath>

#include "fields/numtext.h"
#include "layout/objects/barcode.h"
#include "layout/objects/cbarcode.h"
#include "layout/objects/copyarea.h"
#include "layout/objects/datamatrix.h"
#include "layout/objects/eucode.h"
#include "layout/objects/graphy.h"
#include "layout/objects/intfont.h"
#include "layout/objects/linebox.h"
#include "layout/objects/micropdf417.h"
#include "layout/objects/modelsettings.h"
#include "layout/objects/pdf417.h"
#include "layout/objects/qrcode.h"
#include "layout/objects/rasierfont.h"
#include "layout/objects/reverse.h"
#include "layout/objects/text.h"
#include "layout/objects/uhf.h"
#include "layout/objects/varbarcode.h"
#include "layout/objects/vectorfont.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

// Object sections by the first bytes of their names (case-sensitive). The longest prefix
// that matches wins, so "EU" names the EU code and any other "E" a variable-ratio barcode.
struct SectionKind {
    std::string_view prefix;
    void (TKiroLabel::*load)(const std::string& section);
};

// Row order has no effect, since KindOfSection compares prefix lengths. The array size must match
// the rows: a larger size would add a row with an empty prefix, which matches any name, and a null
// loader.
constexpr std::array<SectionKind, 17> kSectionKinds = {{
    {"A", &TKiroLabel::LoadRasierFont},
    {"B", &TKiroLabel::LoadBarcodeSection},
    {"C", &TKiroLabel::LoadCBarCode},
    {"E", &TKiroLabel::LoadVarBarCode},
    {"EU", &TKiroLabel::LoadEUCode},
    {"G", &TKiroLabel::LoadGraphy},
    {"I", &TKiroLabel::LoadIntFont},
    {"L", &TKiroLabel::LoadLineBox},
    {"M", &TKiroLabel::LoadDataMatrix},
    {"O", &TKiroLabel::LoadCopyArea},
    {"P", &TKiroLabel::LoadPDF417},
    {"p", &TKiroLabel::LoadMicroPDF417},
    {"Q", &TKiroLabel::LoadQRCode},
    {"R", &TKiroLabel::LoadReverse},
    {"T", &TKiroLabel::LoadText},
    {"U", &TKiroLabel::LoadUHF},
    {"V", &TKiroLabel::LoadVectorFont},
}};

// Returns null when no prefix matches. For "EU1", "E" matches first with length 1 and "EU" then
// replaces it with length 2; for "E1" only "E" matches.
const SectionKind* KindOfSection(std::string_view name) {
    const SectionKind* best = nullptr;
    for (const auto& kind : kSectionKinds) {
        if (name.starts_with(kind.prefix) &&
            (best == nullptr || kind.prefix.size() > best->prefix.size())) {
            best = &kind;
        }
    }
    return best;
}

// Model sections, loaded in this order before the object sections.
struct ModelSection {
    std::string_view name;
    void (TKiroLabel::*load)(const std::string& section);
};

// Each row is tried, so a layout may hold several models; where rows share a loader, the later row
// runs last.
constexpr std::array<ModelSection, 11> kModelSections = {{
    {"NR20", &TKiroLabel::LoadNRSettings},
    {"NR40", &TKiroLabel::LoadNRSettings},
    {"NR41", &TKiroLabel::LoadNRSettings},
    {"NR28", &TKiroLabel::LoadNRSettings},
    {"NS40", &TKiroLabel::LoadNSSettings},
    {"NS41", &TKiroLabel::LoadNSSettings},
    {"NS48v", &TKiroLabel::LoadNSSettings},
    {"NS42v", &TKiroLabel::LoadNSSettings},
    {"NU48", &TKiroLabel::LoadNUSettings},
    {"NU28", &TKiroLabel::LoadNUSettings},
    {"NU42", &TKiroLabel::LoadNUSettings},
}};

// Removes the first name equal to `name` (ASCII case folded); true when there was one.
bool TakeSection(std::vector<std::string>& names, std::string_view name) {
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (SameTextAscii(*it, name)) {
            // Erasing invalidates the iterator, so the function has to return at once. Further
            // equal names stay in the list.
            names.erase(it);
            return true;
        }
    }
    return false;
}

bool ContainsBytes(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

TKiroLabel::TKiroLabel(LabelEnvironment env) : env_(std::move(env)) {}
TKiroLabel::~TKiroLabel() = default;

void TKiroLabel::LoadFromIni(const std::string& fileName) {
    // The reader is a member because helpers such as ReadPosition read through it while the
    // loaders run; LoadSections drops it at the end.
    reader_ = std::make_unique<TKiroIniFile>(fileName);
    LoadSections();
}

void TKiroLabel::LoadFromText(std::string_view text, const std::string& fileName) {
    reader_ = std::make_unique<TKiroIniFile>(fileName, text);
    LoadSections();
}

void TKiroLabel::LoadSections() {
    // Drops the reader on every way out, also when a loader throws.
    struct ReaderGuard {
        std::unique_ptr<TKiroIniFile>& reader;
        ~ReaderGuard() { reader.reset(); }
    } guard{reader_};

    // A loader runs only when its section is present, so without this reset the objects and model
    // settings of an earlier load would survive a reload.
    Objects.Clear();
    NRSettings.reset();
    NSSettings.reset();
    NUSettings.reset();
    KSeriesSettings.reset();
    NSSection = NRFamily = NUFamily = KSeriesSection = false;

    std::vector<std::string> names = reader_->ReadSections();
    // Taking the name out of the list matters: "Printer" begins with "P" and would otherwise be
    // loaded as a PDF417 object in the last loop.
    if (TakeSection(names, "Printer"))
        ReadPrinterSection("Printer");
    for (const auto& model : kModelSections) {
        if (TakeSection(names, model.name))
            (this->*model.load)(std::string(model.name));
    }
    // The printer name can set the family even when the layout has no model section for it. Both
    // flags must be settled before ApplyHorizontalOffset, which tests them.
    if (NameHasNR())
        NRFamily = true;
    if (NameHasNU())
        NUFamily = true;
    ApplyHorizontalOffset();
    // KSeries loads after the offset is fixed and has no part in that choice.
    if (TakeSection(names, "KSeries"))
        LoadKSeriesSettings("KSeries");

    // Names with no known prefix are skipped without an error. The others keep their order, which
    // becomes the order of the commands in the label body.
    for (const auto& name : names) {
        if (const SectionKind* kind = KindOfSection(name))
            (this->*kind->load)(name);
    }
}

// The resolution is found first because every size in dots depends on it. At 8 dots per millimetre
// the print width is 104 * 8 = 832 dots, and a label of the default 32 mm is 256 dots wide.
void TKiroLabel::ReadPrinterSection(const std::string& s) {
    const TKiroIniFile& ini = *reader_;
    PrinterName = ini.ReadString(s, "Device", "");
    if (env_.printers != nullptr) {
        if (FindPrinter(PrinterName) < 0) {
            // Both files are written before the throw, which leaves the queue names and the wanted
            // name on disk to compare.
            WriteLinesFile("Prints.txt", env_.printers->PrinterNames());
            WriteLinesFile("prtname.txt", {PrinterName});
            throw QuernError("找不到印表機 \"" + PrinterName + "\"");
        }
        DotsPerMm = PrinterDotsPerMm(PrinterName);
    } else {
        // Adding 0.5 before truncating rounds to the nearest whole number: 203 / 25.4 + 0.5 is
        // about 8.49 and gives 8, while 300 dpi gives about 12.31 and so 12.
        const int dpi = env_.dpi > 0 ? env_.dpi : 203;
        DotsPerMm = std::trunc(dpi / 25.4 + 0.5);
    }
    MaxPrintWidth = NameHas904() ? 1984 : static_cast<std::int32_t>(std::trunc(104 * DotsPerMm));
    HorizontalOffset = 0;

    LabelWidth = ini.ReadFloat(s, "Width", 32.0);
    LabelHeight = ini.ReadFloat(s, "Height", 32.0);
    Darkness = ini.ReadString(s, "DarkNess", "3").substr(0, 255);
    Speed = ini.ReadString(s, "Speed", "3").substr(0, 255);
    WidthDots = Dots(LabelWidth);
    HeightDots = Dots(LabelHeight);
    QtyStart = ini.ReadInteger(s, "QtyStart", 0);
    QtyLength = ini.ReadInteger(s, "QtyLength", 0);
    QtyFixed = ini.ReadInteger(s, "QtyFixed", 1);
    Cutter = ini.ReadInteger(s, "Cutter", 0);
    CutMode = ini.ReadInteger(s, "CutMode", 0);
    JobSplit = ini.ReadInteger(s, "JobSplit", 0);
    // A pause of hours after every label is a mistake, not a setting.
    const double delaySeconds = ini.ReadFloat(s, "DelayTime", 0);
    // The negated test also refuses NaN, which a plain "> 60" would let through to the integer
    // conversion below.
    if (!(delaySeconds <= 60)) {
        throw QuernError("[Printer] DelayTime=" + ini.ReadString(s, "DelayTime", "") +
                         ": 每張標籤後的暫停最多 60 秒");
    }
    // Negative delays count as 0; 1.5 seconds becomes 1500.
    DelayMs = static_cast<std::int32_t>(std::trunc(std::max(delaySeconds, 0.0) * 1000));
    ZeroSlash = ini.ReadInteger(s, "ZeroSlash", -1);
    ClearMemory = ini.ReadInteger(s, "ClearMemory", 0);
    RecordFormat = ini.ReadString(s, "Format", "FixedLength").substr(0, 100);

    const std::string delimiter = ini.ReadString(s, "DelimitedChar", ",");
    // At most two characters after "0x" are used, so "0x09" is handed on as "$09". Of any other
    // text only the first byte counts: "||" gives "|".
    if (delimiter.starts_with("0x")) {
        DelimitedChar = static_cast<char>(StrToInt("$" + delimiter.substr(2, 2)));
    } else if (!delimiter.empty()) {
        DelimitedChar = delimiter[0];
    } else {
        DelimitedChar = ',';
    }
}

// Outside the NR, NU and NS groups the label counts as full width, and the unused part is kept as
// an offset. With MaxPrintWidth 832 and WidthDots 256 the offset is 576 and WidthDots becomes 832.
// A second call would find both equal and lose the offset, so this runs once per load.
void TKiroLabel::ApplyHorizontalOffset() {
    if (NRFamily || NUFamily || NSSection)
        return;
    HorizontalOffset = MaxPrintWidth - WidthDots;
    WidthDots = MaxPrintWidth;
    // A label wider than the print width would give a negative offset.
    if (HorizontalOffset < 0)
        HorizontalOffset = 0;
}

bool TKiroLabel::NameHasNU() const {
    return ContainsBytes(PrinterName, "NU");
}
bool TKiroLabel::NameHasNR() const {
    return ContainsBytes(PrinterName, "NR");
}
bool TKiroLabel::NameHas904() const {
    return ContainsBytes(PrinterName, "904");
}

// Two passes let an equal name win over an earlier queue that only begins with it. With the queues
// "NR40 Office" and "NR40", the name "NR40" gives 1, while "NR40 Off" is found in the second pass
// and gives 0.
std::int32_t TKiroLabel::FindPrinter(std::string_view name) const {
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

std::int32_t TKiroLabel::PrinterDotsPerMm(const std::string& name) const {
    // A resolution in the environment wins, and the queue is then not asked at all.
    int dpi = env_.dpi;
    if (dpi <= 0 && env_.printers != nullptr) {
        const std::int32_t index = FindPrinter(name);
        if (index >= 0) {
            const std::vector<std::string> list = env_.printers->PrinterNames();
            // Asks by the queue's full name from the list, since the given name may be only its
            // beginning. A queue that tells no resolution yields 0 and so the fallback of 8.
            dpi = env_.printers->ResolutionDpi(list[static_cast<std::size_t>(index)]).value_or(0);
        }
    }
    if (dpi <= 0)
        return 8;
    return static_cast<std::int32_t>(std::trunc(dpi / 25.4 + 0.5));
}

std::int32_t TKiroLabel::Dots(double mm) const {
    return RoundHalfAway(static_cast<long double>(mm) * static_cast<long double>(DotsPerMm));
}

// The object's Name is the section that is read, so a loader must set it before calling this.
void TKiroLabel::ReadPosition(TKiroObject& object, double def) const {
    object.Horizontal = reader_->ReadFloat(object.Name, "Horizontal", def);
    object.Vertical = reader_->ReadFloat(object.Name, "Vertical", def);
}

ValueTemplate TKiroLabel::ReadTemplate(const std::string& section, std::string_view key,
                                       std::string_view def) const {
    return ParseValueTemplate(reader_->ReadString(section, key, def), env_.codePage);
}

char TKiroLabel::ReadValueType(const std::string& section) const {
    return ValueTypeLetter(reader_->ReadString(section, "ValueType", "C"));
}

// ---------------------------------------------------------------------------------------------

namespace {

// The generator of each object class.
using Generator = std::string (*)(const TKiroGIN&, const TKiroObject&, std::string_view);

// Fits a member generator to the common function type. The cast is not checked at run time, so
// each row of kGenerators must pair a kind with the class whose objects carry it.
template <typename T, std::string (TKiroGIN::*Fn)(const T&, std::string_view) const>
std::string Generate(const TKiroGIN& gin, const TKiroObject& object, std::string_view record) {
    return (gin.*Fn)(static_cast<const T&>(object), record);
}

struct GeneratorOf {
    ObjectKind kind;
    Generator generate;
};

constexpr std::array<GeneratorOf, 17> kGenerators = {{
    {ObjectKind::Barcode, &Generate<TKiroBarcode, &TKiroGIN::BarcodeCommands>},
    {ObjectKind::Text, &Generate<TKiroText, &TKiroGIN::TrueTypeTextCommands>},
    {ObjectKind::IntFont, &Generate<TKiroIntFont, &TKiroGIN::IntFontCommands>},
    {ObjectKind::Graphy, &Generate<TKiroGraphy, &TKiroGIN::GraphicFileCommands>},
    {ObjectKind::MicroPDF417, &Generate<TKiroMicroPDF417, &TKiroGIN::MicroPDF417Commands>},
    {ObjectKind::PDF417, &Generate<TKiroPDF417, &TKiroGIN::PDF417Commands>},
    {ObjectKind::VarBarCode, &Generate<TKiroVarBarCode, &TKiroGIN::VarBarCodeCommands>},
    {ObjectKind::QRCode, &Generate<TKiroQRCode, &TKiroGIN::QRCodeCommands>},
    {ObjectKind::DataMatrix, &Generate<TKiroDataMatrix, &TKiroGIN::DataMatrixCommands>},
    {ObjectKind::LineBox, &Generate<TKiroLineBox, &TKiroGIN::LineBoxCommands>},
    {ObjectKind::CopyArea, &Generate<TKiroCopyArea, &TKiroGIN::CopyAreaCommands>},
    {ObjectKind::Reverse, &Generate<TKiroReverse, &TKiroGIN::ReverseCommands>},
    {ObjectKind::VectorFont, &Generate<TKiroVectorFont, &TKiroGIN::VectorFontCommands>},
    {ObjectKind::RasierFont, &Generate<TKiroRasierFont, &TKiroGIN::RasierFontCommands>},
    {ObjectKind::UHF, &Generate<TKiroUHF, &TKiroGIN::UHFCommands>},
    {ObjectKind::EUCode, &Generate<TKiroEUCode, &TKiroGIN::EUCodeCommands>},
    {ObjectKind::CBarCode, &Generate<TCBarCode, &TKiroGIN::CBarCodeCommands>},
}};

// The four settings kinds have no row and give null, which AppendLabelBody takes as nothing to
// print.
Generator GeneratorFor(ObjectKind kind) {
    for (const auto& g : kGenerators) {
        if (g.kind == kind)
            return g.generate;
    }
    return nullptr;
}

}  // namespace

TKiroGIN::TKiroGIN(LabelEnvironment env) : Label(std::move(env)) {}
TKiroGIN::~TKiroGIN() = default;

// The member is mutable so that the const generators can create the engine on first use. The
// reference stays valid as long as this object lives.
FontEngine& TKiroGIN::Fonts() const {
    if (!fonts_)
        fonts_ = std::make_unique<FontEngine>();
    return *fonts_;
}

// With offset 576 and 8 dots per millimetre, 10 mm gives 80 + 576 + 1 = 657. Rounding the sum
// matters for negative positions: -0.3125 mm is -2.5 dots, and 573.5 rounds to 574, giving 575;
// rounding -2.5 alone to -3 would give 574.
std::int32_t TKiroGIN::HorizontalDots(std::int32_t offset, double mm) const {
    return RoundHalfAway(static_cast<long double>(mm) * static_cast<long double>(Label.DotsPerMm) +
                         offset) +
           1;
}

// The choice rests on the layout's Format alone; the record itself is not examined.
std::string TKiroGIN::ComposeValue(const ValueTemplate& tpl, char valueType,
                                   std::string_view record) const {
    if (Label.IsFixedLength())
        return ComposeFixedValue(tpl, valueType, record);
    return ComposeDelimitedValue(tpl, valueType, Label.DelimitedChar, record, Label.Code());
}

// Writes the ESC "A" that opens the label but not the ESC "Q" with the quantity, which the tail
// functions supply.
void TKiroGIN::AppendLabelBody(std::string_view record, std::string& out,
                               const TKiroObject** current) const {
    out += {ESC, 'A'};
    for (const auto& object : Label.Objects) {
        // Cleared only after the loop, so when a generator throws, the pointer still names the
        // object that failed; out then holds part of a body.
        if (current != nullptr)
            *current = object.get();
        if (Generator generate = GeneratorFor(object->Kind))
            out += generate(*this, *object, record);
    }
    if (current != nullptr)
        *current = nullptr;
}

std::string TKiroGIN::LabelBody(std::string_view record) const {
    std::string body;
    AppendLabelBody(record, body);
    return body;
}

// Labels are counted from 0, so i == n - 1 marks the last of n; q is a quantity.
std::string TKiroGIN::CutTail(std::int32_t i, std::int32_t n, std::int32_t q) const {
    return Label.CutMode == 1 ? CutTailMode1(i, n, q) : CutTailDefault(i, n, q);
}

std::string TKiroGIN::CutTailDefault(std::int32_t i, std::int32_t n, std::int32_t q) const {
    std::string out{ESC, '~', 'A'};
    // With -1 the number depends on the label: q on the last one, 0 on those before it. Any other
    // Cutter value is sent as it is with every label, so Cutter 5 and q 2 give 5 in four places
    // and then "Q2".
    if (Label.Cutter == -1) {
        if (i == n - 1) {
            AppendPadded(out, q, 4);
        } else {
            out += '0';
        }
    } else {
        AppendPadded(out, Label.Cutter, 4);
    }
    out += {ESC, 'Q'};
    out += IntText(q);
    return out;
}

std::string TKiroGIN::CutTailMode1(std::int32_t i, std::int32_t n, std::int32_t q) const {
    const bool last = i == n - 1;
    // The second byte is a real NUL. The brace list keeps it in the string, where a plain C string
    // would end, so the result must be handled by its length.
    std::string out{ESC, '\0'};
    if (Label.Cutter == -1 && last) {
        AppendPadded(out, q, 4);
        out += {ESC, 'Q', '1'};
    } else if (Label.Cutter == -1) {
        out += {'0', ESC, 'Q'};
        out += IntText(q);
    } else if (Label.Cutter == 1) {
        out += {'0', '0', '0', '1', ESC, 'Q'};
        out += IntText(q);
    } else {
        // Cuts after every Cutter labels and after the last: Cutter 3 with 7 labels cuts at i = 2,
        // 5 and 6. The test against 0 keeps the remainder from dividing by zero and leaves only
        // the last cut. The quantity here is fixed at 1, whatever q is.
        const bool cut = last || (Label.Cutter != 0 && (i + 1) % Label.Cutter == 0);
        AppendPadded(out, cut ? 1 : 0, 4);
        out += {ESC, 'Q', '1'};
    }
    return out;
}

}  // namespace quern
