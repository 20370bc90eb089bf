/*
 * Turns a job's bytes into readable English lines, grouped into labels and settings blocks. Feed
 * hands the bytes to a reader, which calls Command; Command opens and closes frames, masks what
 * must not be shown of RFID writes and lets Describe look the rest up in a table of codes. The
 * lines of a frame collect in frame_ until it closes, because its heading depends on a quantity
 * command found inside it. Some state passes from one command to later ones, such as the pending
 * two-dimensional symbol and the recent graphics, so commands must arrive in job order. Finish
 * comes last: it closes a frame left open and writes the number of labels.
 */
#include "dump/job_dump.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "commands/codes.h"
#include "commands/symbologies.h"
#include "fields/numtext.h"
#include "interpreter/parameters.h"
#include "platform/message.h"

namespace quern {

// The kinds of command the dump tells apart, each a row of kDescribed: the first row whose code
// begins the command describes it. The rows before kPrinterBarcode are tried before a command
// is read as a printer barcode (ratio letters, a type character), the rest after.
enum class Described : std::uint8_t {
    // The lookup follows the order of the rows in kDescribed, not the order of these values. A new
    // kind needs a row there and a case in one of the functions that word a row.
    kGraphic,
    kBaseReference,
    kLabelSize,
    kQrCode,
    kMicroPdf417,
    kTwoDimensionalData,
    kPdf417,
    kDataMatrixData,
    kDataMatrix,
    kDataBar,
    kVariableRatioSettings,
    kVariableRatioBarcode,
    kOutlineFontText,
    kOutlineFontSettings,
    kRasterFontText,
    kLineOrBox,
    kReverseArea,
    kCopyArea,
    kResidentFont,
    kPrinterBarcode,  // no row: the step between the two parts of the table
    kHorizontal,
    kVertical,
    kDirection,
    kQuantity,
    kPrinterSetting,
    kMagnification,
    kPitch,
};

// Pairs the start of a command with the kind that decides its wording. Several rows may share a
// kind, as the resident fonts do.
struct DescribedRow {
    std::string_view code;
    Described kind;
};

// The dump's words, each a row of the table of messages. Programs read the dump (and diff
// two of them), so its rows are English in every language; they are looked up once a dump.
enum class DumpWord : std::uint8_t {
    // The values index both kDumpWords and words_, so a new word has to take the same place here
    // and in kDumpWords.
    kOutsideBytes,
    kEndsEarly,
    kEndOfJobOne,
    kEndOfJob,
    kLabel,
    kLabelOfLine,
    kSettings,
    kNextLabelEarly,
    kOutsideLabel,
    kCutShort,
    kDots,
    kRfidHidden,
    kRfidWrite,
    kRfidNoEpc,
    kRfidMasked,
    kPrinterSetting,
    kGraphicUnreadable,
    kGraphic,
    kQrSettings,
    kMicroPdfSettings,
    kTwoDimensionalData,
    kTwoDimensionalUnknown,
    kPdf417,
    kDataMatrixData,
    kDataMatrixSettings,
    kDataBar,
    kDataBarUnknown,
    kDataBarOmnidirectional,
    kDataBarTruncated,
    kDataBarStacked,
    kDataBarStackedOmnidirectional,
    kDataBarLimited,
    kDataBarExpanded,
    kVariableRatioSettings,
    kVariableRatioBarcode,
    kOutlineText,
    kOutlineSettings,
    kRasterText,
    kResidentText,
    kBaseReference,
    kBaseReferenceUnreadable,
    kLabelSize,
    kLineOrBox,
    kReverseArea,
    kCopyArea,
    kAcross,
    kDown,
    kDirection,
    kUpright,
    kTurned90Anticlockwise,
    kTurned180,
    kTurned90Clockwise,
    kUnknown,
    kQuantity,
    kMagnification,
    kPitch,
    kBarcode,
};

namespace {

using param::DigitsAt;
using param::NumberAt;
using param::Readable;
using param::WholeNumber;

// substr stops at the end of a shorter text, so a text shorter than the prefix compares unequal
// and nothing past its end is read. An empty prefix matches any text.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The rows of the words, in the order of DumpWord.
constexpr MessageId kDumpWords[] = {
    "dump-outside-bytes",
    "dump-ends-early",
    "dump-end-of-job-one",
    "dump-end-of-job",
    "dump-label",
    "dump-label-of-line",
    "dump-settings",
    "dump-next-label-early",
    "dump-outside-label",
    "dump-cut-short",
    "dump-dots",
    "dump-rfid-hidden",
    "dump-rfid-write",
    "dump-rfid-no-epc",
    "dump-rfid-masked",
    "dump-printer-setting",
    "dump-graphic-unreadable",
    "dump-graphic",
    "dump-qr-settings",
    "dump-micropdf-settings",
    "dump-2d-data",
    "dump-2d-unknown",
    "dump-pdf417",
    "dump-datamatrix-data",
    "dump-datamatrix-settings",
    "dump-databar",
    "dump-databar-unknown",
    "dump-databar-omnidirectional",
    "dump-databar-truncated",
    "dump-databar-stacked",
    "dump-databar-stacked-omnidirectional",
    "dump-databar-limited",
    "dump-databar-expanded",
    "dump-variable-ratio-settings",
    "dump-variable-ratio-barcode",
    "dump-outline-text",
    "dump-outline-settings",
    "dump-raster-text",
    "dump-resident-text",
    "dump-base-reference",
    "dump-base-reference-unreadable",
    "dump-label-size",
    "dump-line-or-box",
    "dump-reverse-area",
    "dump-copy-area",
    "dump-across",
    "dump-down",
    "dump-direction",
    "dump-upright",
    "dump-turned-90-anticlockwise",
    "dump-turned-180",
    "dump-turned-90-clockwise",
    "dump-unknown",
    "dump-quantity",
    "dump-magnification",
    "dump-pitch",
    "dump-barcode",
};
// Catches a missing or an extra row, but not two rows that have changed places. kBarcode has to
// stay the last word, as its value gives the count.
static_assert(std::size(kDumpWords) == static_cast<std::size_t>(DumpWord::kBarcode) + 1);

// Indexed by the type number of the command, 1 to 6. Entry 0 only fills the place so that the
// numbers need no shift.
constexpr DumpWord kDataBarNames[] = {
    DumpWord::kDataBarUnknown,
    DumpWord::kDataBarOmnidirectional,
    DumpWord::kDataBarTruncated,
    DumpWord::kDataBarStacked,
    DumpWord::kDataBarStackedOmnidirectional,
    DumpWord::kDataBarLimited,
    DumpWord::kDataBarExpanded,
};

// Indexed by the direction code, which counts quarter turns anticlockwise: code 3 is three of
// them, worded as 90 degrees clockwise.
constexpr DumpWord kDirections[] = {DumpWord::kUpright, DumpWord::kTurned90Anticlockwise,
                                    DumpWord::kTurned180, DumpWord::kTurned90Clockwise};

// clang-format off
constexpr DescribedRow kDescribed[] = {
    {code::kGraphic, Described::kGraphic},
    {code::kBaseReference, Described::kBaseReference},
    {code::kLabelSize, Described::kLabelSize},
    {code::kQrCode, Described::kQrCode},
    {code::kMicroPdf417, Described::kMicroPdf417},
    {code::kTwoDimensionalData, Described::kTwoDimensionalData},
    {code::kPdf417, Described::kPdf417},
    {code::kDataMatrixData, Described::kDataMatrixData},
    {code::kDataMatrix, Described::kDataMatrix},
    {code::kDataBar, Described::kDataBar},
    {code::kVariableRatioSettings, Described::kVariableRatioSettings},
    {code::kVariableRatioBarcode, Described::kVariableRatioBarcode},
    {code::kOutlineFontText, Described::kOutlineFontText},
    {code::kOutlineFontSettings, Described::kOutlineFontSettings},
    {code::kRasterFontText, Described::kRasterFontText},
    {code::kLineOrBox, Described::kLineOrBox},
    {code::kReverseArea, Described::kReverseArea},
    {code::kCopyArea, Described::kCopyArea},
    {code::kResidentFonts[0], Described::kResidentFont},
    {code::kResidentFonts[1], Described::kResidentFont},
    {code::kResidentFonts[2], Described::kResidentFont},
    {code::kResidentFonts[3], Described::kResidentFont},
    {code::kResidentFonts[4], Described::kResidentFont},
    {code::kResidentFonts[5], Described::kResidentFont},
    {code::kResidentFonts[6], Described::kResidentFont},
    {code::kResidentFonts[7], Described::kResidentFont},
    {code::kResidentFonts[8], Described::kResidentFont},
    {code::kResidentFonts[9], Described::kResidentFont},
    {code::kResidentFonts[10], Described::kResidentFont},
    {code::kResidentFonts[11], Described::kResidentFont},
    {{}, Described::kPrinterBarcode},
    {code::kHorizontal, Described::kHorizontal},
    {code::kVertical, Described::kVertical},
    {code::kDirection, Described::kDirection},
    {code::kQuantity, Described::kQuantity},
    {code::kPrintType, Described::kPrinterSetting},
    {code::kPrinterCustom, Described::kPrinterSetting},
    {code::kPitchOffsetAlt, Described::kPrinterSetting},
    {code::kTearOffset, Described::kPrinterSetting},
    {code::kMagnification, Described::kMagnification},
    {code::kPitch, Described::kPitch},
};
// clang-format on
static_assert(std::size(code::kResidentFonts) == 12, "a resident font without its row");
// A row is one bit of a 64-bit mask in kRowsByFirstByte, so a longer table would need a wider
// mask.
static_assert(std::size(kDescribed) <= 64);

// The index of the row that parts the table, found while compiling. If that row were taken out,
// the loop would run past the end of the table, which a constant expression does not allow, so the
// build would stop.
constexpr std::size_t kBarcodeStep = [] {
    std::size_t i = 0;
    while (kDescribed[i].kind != Described::kPrinterBarcode)
        ++i;
    return i;
}();

// For each first byte of a command, the rows whose code begins with it, a bit a row.
constexpr std::array<std::uint64_t, 256> kRowsByFirstByte = [] {
    std::array<std::uint64_t, 256> rows{};
    for (std::size_t i = 0; i < std::size(kDescribed); ++i) {
        // The step row has no first byte to be filed under, and having no bit in any mask it is
        // never returned by FirstRow. Other bytes may collect several bits: "P" has those of PH,
        // PC, PO3, PO2 and P.
        if (!kDescribed[i].code.empty())
            rows[static_cast<unsigned char>(kDescribed[i].code[0])] |= std::uint64_t{1} << i;
    }
    return rows;
}();

// The first row of `rows` (a mask of kRowsByFirstByte) whose code begins the command.
const DescribedRow* FirstRow(std::string_view b, std::uint64_t rows) {
    // The lowest set bit is the earliest row, so the order of the table decides between codes that
    // begin alike: "$=" stands before "$", and would never be found if it came after it.
    while (rows != 0) {
        const DescribedRow& row = kDescribed[std::countr_zero(rows)];
        if (StartsWith(b, row.code))
            return &row;
        // Clears the lowest set bit, the row just tried: binary 1100 becomes 1000.
        rows &= rows - 1;
    }
    return nullptr;
}

// The dots set in the bytes, eight bytes a step.
std::int64_t InkDots(std::string_view data) {
    std::int64_t ink = 0;
    std::size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        std::uint64_t w;
        // The copy reads eight bytes at any alignment. Their order within the word does not
        // matter, since only the number of set bits is wanted.
        std::memcpy(&w, data.data() + i, 8);
        // Counts within the word: each pair of bits comes to hold its own count, then each group
        // of four, then each byte, and the multiplication adds the eight bytes up in the top one.
        // Eight bytes of FF give 8 in each byte and 64 in the top byte, the largest sum there can
        // be, so it cannot overflow.
        w = w - ((w >> 1) & 0x5555555555555555u);
        w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
        w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        ink += static_cast<std::int64_t>((w * 0x0101010101010101u) >> 56);
    }
    for (; i < data.size(); ++i)
        ink += std::popcount(static_cast<unsigned char>(data[i]));
    return ink;
}

// "%.2f" of dots / dotsPerMm, appended: worked out in integers when dotsPerMm is a whole
// number, as it is for every resolution a job is made at. A quotient within 1e-13 of its
// rounding boundary is the double's nearest, which only snprintf is sure to say as it does.
void AppendMillimetres(std::string& out, std::int64_t dots, double dotsPerMm) {
    const double quotient = static_cast<double>(dots) / dotsPerMm;
    const std::int64_t magnitude = dots < 0 ? -dots : dots;
    // The bound on the magnitude keeps magnitude * 100 below 10 to the 15th, which fits 64 bits
    // with room to spare and lets the dots be held exactly in a double.
    if (dotsPerMm >= 1 && dotsPerMm <= 1e6 && dotsPerMm == std::floor(dotsPerMm) &&
        magnitude < 10'000'000'000'000) {
        const auto d = static_cast<std::int64_t>(dotsPerMm);
        // 101 dots at 12 dots per millimetre give 10100 / 12, which is 841 with a rest of 8; twice
        // 8 is more than 12, so it rounds up to 8.42. One dot at 8 gives 12 with a rest of 4, an
        // exact tie, and stays at the even 0.12, while three dots give 37 with the same rest and
        // go up to 0.38.
        std::int64_t hundredths = magnitude * 100 / d;
        const std::int64_t rest = magnitude * 100 % d;
        bool sure = true;
        if (2 * rest > d) {
            ++hundredths;
        } else if (2 * rest == d) {
            // A tie: the double is the tie itself when the division was exact (ties go to the
            // even hundredth), else on one side of it.
            if (std::fma(std::fabs(quotient), dotsPerMm, -static_cast<double>(magnitude)) == 0)
                hundredths += hundredths % 2;
            else
                sure = false;
        }
        if (sure) {
            // The rounding was done on the magnitude, so the sign is added here. A small negative
            // value that rounds to zero still shows as -0.00, as snprintf would write it.
            if (dots < 0)
                out += '-';
            out += IntText(hundredths / 100);
            out += '.';
            out += static_cast<char>('0' + hundredths % 100 / 10);
            out += static_cast<char>('0' + hundredths % 10);
            return;
        }
    }
    // Reached for a resolution that is not a whole number or is out of range, for very large dot
    // counts, and for a tie that the integers cannot settle.
    char mm[32];
    std::snprintf(mm, sizeof mm, "%.2f", quotient);
    out += mm;
}

// Whether the two are the same bytes: words spread over them first, as two graphics of one
// size mostly differ in many places.
bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    if (a.size() >= 256) {
        // Sixteen probes of eight bytes, evenly spread. For 256 bytes the step is 16 and the last
        // probe starts at 240, so it ends inside the data; the minimum size also keeps size - 8
        // from wrapping below zero. The probes can only prove a difference, so the full comparison
        // still has to follow.
        const std::size_t step = (a.size() - 8) / 15;
        for (std::size_t i = 0; i < 16; ++i) {
            if (std::memcmp(a.data() + i * step, b.data() + i * step, 8) != 0)
                return false;
        }
    }
    return a == b;
}

// A 32-bit FNV-1a checksum, so that two graphics with the same size can be told apart.
// A graphic is mostly blank: a zero byte only multiplies, so eight of them multiply by the
// eighth power at once.
std::string Checksum(std::string_view bytes) {
    constexpr std::uint32_t kPrime = 16777619u;
    // Unsigned 32-bit products wrap, so one multiplication by this power, itself wrapped, gives
    // the same result as eight by the prime.
    constexpr std::uint32_t kPrimeTo8 = [] {
        std::uint32_t p = 1;
        for (int i = 0; i < 8; ++i)
            p *= kPrime;
        return p;
    }();
    std::uint32_t h = 2166136261u;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        if (w == 0) {
            h *= kPrimeTo8;
            continue;
        }
        // One byte that is not zero sends the whole word through the ordinary steps, in the order
        // of the bytes, so the checksum is the same with or without the short cut.
        for (std::size_t k = i; k < i + 8; ++k) {
            h ^= static_cast<unsigned char>(bytes[k]);
            h *= kPrime;
        }
    }
    for (; i < bytes.size(); ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= kPrime;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

}  // namespace

// A resolution of zero or less cannot be divided by in a useful way, so 8 dots per millimetre
// takes its place. The reader's two callbacks hold this object's address, so it has to stay where
// it was constructed, and the stream has to outlive it.
JobDump::JobDump(std::ostream& out, double dotsPerMm, CodePage codePage, bool labelsAreRecords)
    : out_(out),
      dotsPerMm_(dotsPerMm > 0 ? dotsPerMm : 8.0),
      codePage_(std::move(codePage)),
      labelsAreRecords_(labelsAreRecords),
      reader_([this](const RawCommand& c) { Command(c); },
              [this](std::size_t n) {
                  // Between labels the job holds runs of zero bytes, which the printer passes
                  // over; inside a label such bytes are worth seeing.
                  if (inFrame_)
                      AddLine(Said(DumpWord::kOutsideBytes,
                                   {{"bytes", IntText(static_cast<std::int64_t>(n))}}));
              }) {
    // The words are added in the order of DumpWord, which lets Put find one by its value without
    // another lookup.
    words_.reserve(std::size(kDumpWords));
    for (const MessageId id : kDumpWords)
        words_.emplace_back(Message(id).Form(ProcessLanguage(), ProcessCatalogue()));
}

// Copies the word's form and puts the part of the same name in place of each {name}. A name
// without a part vanishes, a part the form does not name is ignored, and an opening brace without
// a closing one stays as text along with all that follows. Inserted values are not searched again,
// so braces in a label's data come out unchanged.
void JobDump::Put(std::string& out, DumpWord word, std::initializer_list<WordPart> parts) const {
    const std::string_view form = words_[static_cast<std::size_t>(word)];
    std::size_t at = 0;
    while (at < form.size()) {
        const std::size_t open = form.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : form.find('}', open);
        if (close == std::string_view::npos) {
            out += form.substr(at);
            return;
        }
        out += form.substr(at, open - at);
        const std::string_view name = form.substr(open + 1, close - open - 1);
        for (const WordPart& part : parts) {
            if (part.first == name) {
                out += part.second;
                break;
            }
        }
        at = close + 1;
    }
}

std::string JobDump::Said(DumpWord word, std::initializer_list<WordPart> parts) const {
    std::string text;
    Put(text, word, parts);
    return text;
}

void JobDump::Feed(std::string_view bytes) {
    reader_.Feed(bytes);
}

void JobDump::Finish() {
    // The reader goes first, because a command it still holds may add to the open frame or close
    // it. Only then does inFrame_ tell whether the job stopped in the middle of a frame.
    reader_.Finish();
    if (inFrame_) {
        AddLine(Said(DumpWord::kEndsEarly));
        EndFrame();
    }
    out_ << Said(labels_ == 1 ? DumpWord::kEndOfJobOne : DumpWord::kEndOfJob,
                 {{"labels", IntText(labels_)}})
         << "\n";
    out_.flush();
}

// Command writes its own lines into frame_ in this same form, two spaces, the text and a newline,
// so a change to the form has to be made in both places.
void JobDump::AddLine(std::string_view line) {
    frame_ += "  ";
    frame_ += line;
    frame_ += '\n';
}

void JobDump::EndFrame() {
    // The frame's first line, then its commands, in one write.
    block_.clear();
    if (frameIsLabel_) {
        // Raised before the heading is made, so the first label is number 1. Settings blocks do
        // not count and leave no gap in the numbers.
        ++labels_;
        const std::string number = IntText(labels_);
        // Both names are passed whichever word is chosen, since Put ignores the one the form does
        // not use.
        Put(block_, labelsAreRecords_ ? DumpWord::kLabelOfLine : DumpWord::kLabel,
            {{"number", number}, {"line", number}});
        block_ += '\n';
    } else {
        Put(block_, DumpWord::kSettings);
        block_ += '\n';
    }
    block_ += frame_;
    out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
    frame_.clear();
    inFrame_ = false;
}

void JobDump::Command(const RawCommand& command) {
    const std::string_view body = command.body;
    // Without a code there is nothing to describe, and Describe reads the first byte of the body
    // without testing for one.
    if (body.empty())
        return;
    // Asked before the tests for frames, so that a command outside a label is masked by the same
    // rule as one inside.
    const RfidExposure exposure = rfidSecrets_.Next(command);
    if (OpensLabelFrame(body)) {
        // The open frame never got its ESC "Z". It is closed here with a line saying so, which
        // keeps its commands apart from those of the new frame.
        if (inFrame_) {
            AddLine(Said(DumpWord::kNextLabelEarly));
            EndFrame();
        }
        inFrame_ = true;
        // A frame counts as a settings block until a quantity command shows that it is a label.
        // Clearing pending2d_ keeps the data of this frame from being named after a symbol
        // announced in an earlier one.
        frameIsLabel_ = false;
        pending2d_ = 0;
        return;
    }
    if (!inFrame_) {
        // No frame is open to collect the line, so it goes straight to the stream.
        out_ << Said(DumpWord::kOutsideLabel,
                     {{"command", exposure == RfidExposure::kWhole ? "<ESC>" + Readable(body, 40)
                                                                   : Masked(body, exposure)}})
             << "\n";
        return;
    }
    // What follows ESC "Z" up to the next command (the zero runs between labels) is no part
    // of it.
    if (StartsWith(body, code::kLabelEnd)) {
        EndFrame();
        return;
    }
    // The quantity may stand anywhere in the frame, as the heading is written only when the frame
    // closes. A quantity that is not a whole number does not make the frame a label.
    if (StartsWith(body, code::kQuantity) && WholeNumber(body.substr(code::kQuantity.size())))
        frameIsLabel_ = true;
    frame_ += "  ";
    // Describe writes out the bytes it is given, so a command that may not be shown whole must not
    // reach it.
    if (exposure == RfidExposure::kWhole)
        Describe(body, frame_);
    else
        frame_ += Masked(body, exposure);
    if (command.cut)
        Put(frame_, DumpWord::kCutShort);
    frame_ += '\n';
}

std::string JobDump::Dots(std::int64_t dots) const {
    std::string mm;
    AppendMillimetres(mm, dots, dotsPerMm_);
    return Said(DumpWord::kDots, {{"dots", IntText(dots)}, {"mm", mm}});
}

std::string JobDump::Text(std::string_view bytes) const {
    // Printable ASCII but the quote shows as it is, in a code page that keeps ASCII.
    const bool plain = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return c >= 0x20 && c < 0x7F && c != '"'; });
    // Bytes from 0x80 up fail the test above whether char is signed or not: they are either
    // negative, and so below 0x20, or above 0x7E. Those bytes, quotes and control characters take
    // the way through Unicode below.
    if (plain && codePage_.AsciiIsSame()) {
        std::string text;
        text.reserve(bytes.size() + 2);
        text += '"';
        text += bytes;
        text += '"';
        return text;
    }
    return "\"" + param::ReadableText(codePage_.ToUnicode(bytes), U"\"", true) + "\"";
}

// Called only for a command that may not be shown whole. Unless nothing at all may be shown, the
// body has to begin with the RFID write code, whose length is cut off without a test; substr
// throws when the body is shorter than that.
std::string JobDump::Masked(std::string_view body, RfidExposure exposure) const {
    if (exposure == RfidExposure::kNothing)
        return Said(DumpWord::kRfidHidden);
    const RfidWriteShown shown = ShownOfRfidWrite(body.substr(code::kRfidWrite.size()));
    std::string line = "<ESC>" + std::string(code::kRfidWrite);
    Put(line, DumpWord::kRfidWrite,
        {{"epc", shown.epc ? Text(*shown.epc) : Said(DumpWord::kRfidNoEpc)}});
    // Tells how much was left out without showing any of it, and is silent when nothing was.
    if (shown.masked > 0)
        Put(line, DumpWord::kRfidMasked, {{"count", IntText(shown.masked)}});
    return line;
}

// Rows above the step come first, because their codes could pass for barcodes: "BK" opens with a
// ratio letter and "2D30," with a type character. The barcode pattern is tried next, then the rows
// below the step. Moving a row across the step changes which reading wins.
void JobDump::Describe(std::string_view b, std::string& out) {
    const std::uint64_t rows = kRowsByFirstByte[static_cast<unsigned char>(b[0])];
    // The step is at index 30, so bits 0 to 29 are set here, one for each row above it; the
    // complement picks the rows below.
    const std::uint64_t before = (std::uint64_t{1} << kBarcodeStep) - 1;
    const DescribedRow* row = FirstRow(b, rows & before);
    if (row == nullptr) {
        if (DescribePrinterBarcode(b, out))
            return;
        row = FirstRow(b, rows & ~before);
    }
    // Header settings without a row of their own, such as CS or #E, end up here and show their
    // bytes with a general wording.
    if (row == nullptr) {
        out += "<ESC>";
        out += Readable(b, 24);
        Put(out, DumpWord::kPrinterSetting);
        return;
    }
    DescribeRow(*row, b, out);
}

void JobDump::DescribeGraphic(std::string_view b, std::string& out) {
    const std::string_view p = b.substr(code::kGraphic.size());
    // The width is counted in bytes and the height in bands of eight rows, so both are multiplied
    // by 8 for the line. A result below zero means that the digits could not be read.
    const std::int64_t across = DigitsAt(p, 0, 3), bands = DigitsAt(p, 3, 3);
    if (across < 0 || bands < 0) {
        out += "<ESC>" + Readable(b, 24);
        Put(out, DumpWord::kGraphicUnreadable);
        return;
    }
    // A logo, or a text drawn on the host that does not change, is the same graphic on every
    // label: the lines of the last few graphics are kept.
    ++graphicsSeen_;
    RecentGraphic* oldest = recentGraphics_.data();
    for (RecentGraphic& recent : recentGraphics_) {
        // Compares the size digits and all the data, not the checksum, so a kept line is used
        // again only for the very same graphic.
        if (SameBytes(recent.parameters, p)) {
            recent.lastUse = graphicsSeen_;
            out += recent.line;
            return;
        }
        // graphicsSeen_ serves as a clock: it goes up by one with each readable graphic, so the
        // smallest lastUse belongs to the one unused for longest.
        if (recent.lastUse < oldest->lastUse)
            oldest = &recent;
    }
    // The one used least lately makes room: a graphic that changes on every label does not
    // push out the ones that stay.
    RecentGraphic& kept = *oldest;
    kept.lastUse = graphicsSeen_;
    const std::string_view data = p.substr(6);
    const std::int64_t ink = InkDots(data);
    // Counts the dots of the data that arrived, not of the size announced, so the share of ink in
    // a graphic cut short refers to what is there. With 400 bytes there are 3200 dots, and 800 set
    // ones show as 25.0; no data shows as 0.0 without a division by zero.
    const std::int64_t dots = static_cast<std::int64_t>(data.size()) * 8;
    char share[32];
    std::snprintf(share, sizeof share, "%.1f",
                  dots > 0 ? 100.0 * static_cast<double>(ink) / static_cast<double>(dots) : 0.0);
    kept.line = "<ESC>" + std::string(code::kGraphic) + std::string(p.substr(0, 6));
    Put(kept.line, DumpWord::kGraphic,
        {{"width", IntText(across * 8)},
         {"height", IntText(bands * 8)},
         {"bytes", IntText(static_cast<std::int64_t>(data.size()))},
         {"ink", share},
         {"checksum", Checksum(data)}});
    // The bytes are copied because p is only a view into the current command, while the entry is
    // compared with later ones.
    kept.parameters.assign(p);
    out += kept.line;
}

// A symbol's settings or data; false for a row of another kind.
bool JobDump::DescribeSymbolRow(const DescribedRow& row, std::string_view b, std::string& out) {
    const auto raw = [&] {
        out += "<ESC>";
        out += Readable(b, 24);
    };
    // Copies the code and its parameters as they came, while the data that follow go through Text.
    // substr takes what there is when the command is shorter than n.
    const auto exact = [&](std::size_t n) {
        out += "<ESC>";
        out += b.substr(0, n);
    };
    const std::string_view p = b.substr(row.code.size());
    switch (row.kind) {
        case Described::kQrCode:
            // The data come in a later DN command that does not name its symbol, so the kind is
            // noted here for it.
            pending2d_ = 'Q';
            raw();
            Put(out, DumpWord::kQrSettings);
            return true;
        case Described::kMicroPdf417:
            pending2d_ = 'M';
            raw();
            Put(out, DumpWord::kMicroPdfSettings);
            return true;
        case Described::kTwoDimensionalData: {
            std::string_view data = p;
            // The byte count before the first comma is left out when it is all digits:
            // "0005,HELLO" shows HELLO. Otherwise the comma is taken as part of the data and
            // everything is shown.
            const std::size_t comma = data.find(',');
            if (comma != std::string_view::npos && comma > 0 &&
                param::AllDigits(data.substr(0, comma)))
                data.remove_prefix(comma + 1);
            const std::string what = pending2d_ == 'Q'   ? std::string("QR Code")
                                     : pending2d_ == 'M' ? std::string("MicroPDF417")
                                                         : Said(DumpWord::kTwoDimensionalUnknown);
            // A note serves one data command. Another one without new settings is worded as
            // unknown rather than named after the symbol before it.
            pending2d_ = 0;
            exact(row.code.size());
            Put(out, DumpWord::kTwoDimensionalData, {{"symbol", what}, {"data", Text(data)}});
            return true;
        }
        case Described::kPdf417:
            // The parameters take 13 characters after the code and the data start behind them. The
            // size test below gives a shorter command empty data, where substr would throw for a
            // start past the end.
            exact(row.code.size() + 13);
            Put(out, DumpWord::kPdf417,
                {{"module", IntText(DigitsAt(p, 0, 2))},
                 {"row", IntText(DigitsAt(p, 2, 2))},
                 {"security", IntText(DigitsAt(p, 4, 1))},
                 {"data", Text(p.size() > 13 ? p.substr(13) : std::string_view())}});
            return true;
        case Described::kDataMatrixData:
            exact(row.code.size());
            Put(out, DumpWord::kDataMatrixData, {{"data", Text(p)}});
            return true;
        case Described::kDataMatrix:
            raw();
            Put(out, DumpWord::kDataMatrixSettings);
            return true;
        case Described::kDataBar: {
            const std::int64_t type = DigitsAt(p, 0, 2);
            // The range is tested before the number is used as an index, so an unreadable type,
            // which is below zero, gets the word for unknown.
            const DumpWord name =
                type >= 1 && type <= 6 ? kDataBarNames[type] : DumpWord::kDataBarUnknown;
            exact(row.code.size() + 6);
            Put(out, DumpWord::kDataBar,
                {{"type", Said(name)},
                 {"module", IntText(DigitsAt(p, 2, 2))},
                 {"data", Text(p.size() > 6 ? p.substr(6) : std::string_view())}});
            return true;
        }
        case Described::kVariableRatioSettings:
            raw();
            Put(out, DumpWord::kVariableRatioSettings);
            return true;
        case Described::kVariableRatioBarcode:
            // Two digits of module width and three of height come before the data: "BW03120ABC"
            // has a height of 120 dots, which is 15.00 mm at 8 dots per millimetre, and the data
            // ABC.
            exact(row.code.size() + 5);
            Put(out, DumpWord::kVariableRatioBarcode,
                {{"height", Dots(DigitsAt(p, 2, 3))},
                 {"data", Text(p.size() > 5 ? p.substr(5) : std::string_view())}});
            return true;
        default:
            // Nothing has been appended to out on this path, so DescribeRow can go on to the next
            // function with a clean line.
            return false;
    }
}

// A text in a printer font or its settings; false for a row of another kind.
bool JobDump::DescribeTextRow(const DescribedRow& row, std::string_view b, std::string& out) {
    const auto exact = [&](std::size_t n) {
        out += "<ESC>";
        out += b.substr(0, n);
    };
    const std::string_view p = b.substr(row.code.size());
    switch (row.kind) {
        case Described::kOutlineFontText:
            exact(row.code.size());
            Put(out, DumpWord::kOutlineText, {{"text", Text(p)}});
            return true;
        case Described::kOutlineFontSettings:
            out += "<ESC>" + Readable(b, 40);
            Put(out, DumpWord::kOutlineSettings);
            return true;
        case Described::kRasterFontText: {
            // style letter, bold "," width "," height "," text
            std::size_t commas = 0, pos = row.code.size();
            // Stops just after the third comma, so commas in the text itself stay in it: in
            // "RDA0,20,30,a,b" the position ends at 11 and the text is a,b. With fewer commas it
            // reaches the end of the command and the text is empty.
            while (pos < b.size() && commas < 3)
                commas += b[pos++] == ',' ? 1 : 0;
            exact(pos);
            Put(out, DumpWord::kRasterText, {{"text", Text(b.substr(pos))}});
            return true;
        }
        case Described::kResidentFont:
            exact(row.code.size());
            Put(out, DumpWord::kResidentText, {{"font", row.code}, {"text", Text(p)}});
            return true;
        default:
            return false;
    }
}

void JobDump::DescribeRow(const DescribedRow& row, std::string_view b, std::string& out) {
    // Each of the two returns true once it has written its line; the kinds that neither knows are
    // worded by the switch below.
    if (DescribeSymbolRow(row, b, out) || DescribeTextRow(row, b, out))
        return;
    const auto raw = [&] {
        out += "<ESC>";
        out += Readable(b, 24);
    };
    const std::string_view p = b.substr(row.code.size());
    switch (row.kind) {
        case Described::kGraphic:
            DescribeGraphic(b, out);
            return;
        case Described::kBaseReference: {
            // In "A3H0001V0001" the first number starts at 3, behind the code and the letter H.
            std::size_t pos = code::kBaseReference.size() + code::kHorizontal.size();
            const auto h = NumberAt(b, pos);
            // Steps over the V between the two numbers.
            ++pos;
            const auto v = NumberAt(b, pos);
            raw();
            if (h && v)
                Put(out, DumpWord::kBaseReference,
                    {{"across", Dots(*h - 1)}, {"down", Dots(*v - 1)}});
            else
                Put(out, DumpWord::kBaseReferenceUnreadable);
            return;
        }
        case Described::kLabelSize:
            raw();
            // The height comes first: "A104000800" is 400 dots high and 800 wide, or 50.00 by
            // 100.00 mm at 8 dots per millimetre.
            Put(out, DumpWord::kLabelSize,
                {{"height", Dots(DigitsAt(p, 0, 4))}, {"width", Dots(DigitsAt(p, 4, 4))}});
            return;
        case Described::kLineOrBox:
            raw();
            Put(out, DumpWord::kLineOrBox);
            return;
        case Described::kReverseArea:
            raw();
            Put(out, DumpWord::kReverseArea);
            return;
        case Described::kCopyArea:
            raw();
            Put(out, DumpWord::kCopyArea);
            return;
        case Described::kPrinterBarcode:
            return;  // no row has it
        case Described::kHorizontal:
            raw();
            // The command carries the dot column plus 1, so one is taken off and H0001 shows as 0
            // dots. The vertical position below is handled alike.
            Put(out, DumpWord::kAcross, {{"dots", Dots(WholeNumber(p).value_or(-1) - 1)}});
            return;
        case Described::kVertical:
            raw();
            Put(out, DumpWord::kDown, {{"dots", Dots(WholeNumber(p).value_or(-1) - 1)}});
            return;
        case Described::kDirection: {
            // A direction that is not a number becomes -1, which falls outside 0 to 3 and is
            // worded as unknown without touching the table.
            const auto d = WholeNumber(p).value_or(-1);
            raw();
            Put(out, DumpWord::kDirection,
                {{"direction", Said(d >= 0 && d <= 3 ? kDirections[d] : DumpWord::kUnknown)}});
            return;
        }
        case Described::kQuantity:
            raw();
            // Shown as the text that was sent, so a quantity that is not a number can still be
            // seen.
            Put(out, DumpWord::kQuantity, {{"quantity", Readable(p, 20)}});
            return;
        case Described::kPrinterSetting:
            raw();
            Put(out, DumpWord::kPrinterSetting);
            return;
        case Described::kMagnification:
            raw();
            Put(out, DumpWord::kMagnification);
            return;
        case Described::kPitch:
            raw();
            Put(out, DumpWord::kPitch);
            return;
        default:
            return;
    }
}

bool JobDump::DescribePrinterBarcode(std::string_view b, std::string& out) const {
    // A printer barcode: ratio letters, the type, module (2 digits), height (3 digits), data.
    std::size_t i = 0;
    // The two-letter ratio has to be tried first. With "B" ahead of it, the D of "BD" would be
    // taken for the type character, and no symbology has that one.
    if (StartsWith(b, code::kRatio2To5)) {
        i = code::kRatio2To5.size();
    } else if (StartsWith(b, code::kRatio1To3) || StartsWith(b, code::kRatio1To2)) {
        i = 1;
    }
    const SymbologyRow* type = i < b.size() ? BarcodeTypeOf(b[i]) : nullptr;
    const std::string_view p = i < b.size() ? b.substr(i + 1) : std::string_view();
    // The five digits of module width and height tell a barcode from a setting that starts with
    // the same letter: "CS" begins like Code 93, but an S follows instead of digits. Nothing has
    // been written yet, so Describe can try the remaining rows.
    if (type == nullptr || DigitsAt(p, 0, 5) < 0)
        return false;
    out += "<ESC>";
    // Ratio letters, one type character and five digits: for "BD103100ABC" i is 2, so "BD103100"
    // is copied. It reads as Code 39 with module 3, height 100 and the data ABC.
    out += b.substr(0, i + 6);
    Put(out, DumpWord::kBarcode,
        {{"type", type->name},
         {"module", IntText(DigitsAt(p, 0, 2))},
         {"height", Dots(DigitsAt(p, 2, 3))},
         {"data", Text(p.substr(5))}});
    return true;
}

}  // namespace quern
