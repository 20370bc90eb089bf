/*
 * Turns label canvases into PNG pictures and an HTML sheet that lists them. Label and CheckedLabel
 * copy a canvas into queue_ and add a row to the sheet; writing threads take pictures from the
 * queue, draw marks over those that have some, and encode them. mutex_ guards the queue, the spare
 * bitmaps, the count of pictures in hand and the first failure, while the sheet's streams are used
 * by the handing thread alone. Finishing waits for the pictures, completes the HTML and gives the
 * sheet its name; destruction before that removes the output.
 */
#include "pictures/contact_sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/images/pngwriter.h"
#include "platform/message.h"
#include "platform/signals.h"

namespace quern {

namespace {

[[noreturn]] void ThrowWriteError(const std::string& path, const std::string& why) {
    throw QuernError("Q207", {{"file", path}, {"reason", why}});
}

// The text has to end exactly as kSheetStart does, because the constructor cuts that many
// characters off the end when a summary comes first.
constexpr const char* kSheetHead = R"(<!DOCTYPE html>
<html lang="%LANG%">
<head>
<meta charset="utf-8">
<title>%TITLE%</title>
<style>
body { font-family: sans-serif; background: #eee; margin: 1.5em; }
.sheet { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
figure { margin: 0; background: #fff; padding: 0.8em; box-shadow: 0 1px 4px #999; max-width: 100%; }
figure img { display: block; max-width: 100%; height: auto; image-rendering: pixelated;
             border: 1px solid #bbb; }
figcaption { margin-top: 0.5em; font-size: 0.9em; }
figcaption ul { margin: 0.3em 0 0 1.2em; padding: 0; color: #a40; }
.about { color: #555; }
figure.found { outline: 3px solid #e0102a; }
ul.findings { color: #c00; font-weight: bold; }
.summary { background: #fff; padding: 0.5em 1em; margin-bottom: 1.5em; box-shadow: 0 1px 4px #999; }
ol.worst code { color: #c00; font-weight: bold; }
</style>
</head>
<body>
<h1>%TITLE%</h1>
<p class="about">%ABOUT%</p>
<div class="sheet">
)";

// How kSheetHead ends: the start of the labels' sheet.
constexpr std::string_view kSheetStart = "<div class=\"sheet\">\n";

// The files a run writes into its folder: label-<digits>.png, index.html and its part file.
bool IsOwnFile(const std::string& name) {
    if (name == "index.html" || name == "index.html.part")
        return true;
    constexpr std::string_view kHead = "label-", kTail = ".png";
    // The size test demands at least one digit: "label-.png" has 10 characters, just head plus
    // tail, and is refused, while "label-1.png" has 11 and passes.
    if (name.size() <= kHead.size() + kTail.size() || !name.starts_with(kHead) ||
        !name.ends_with(kTail))
        return false;
    const std::string_view digits =
        std::string_view(name).substr(kHead.size(), name.size() - kHead.size() - kTail.size());
    // Digits of any count match, so the names PreviewFileName gives to numbers beyond five digits
    // are recognised too. A change to that name pattern has to be made in both places.
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Deletes by name pattern, so other files in the folder stay. An unreadable folder gives an empty
// iteration, since the error goes into ec instead of being thrown.
void RemoveOwnFiles(const OpenFolder& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (IsOwnFile(name) && !entry.is_directory(ec))
            folder.Remove(name);
    }
}

}  // namespace

// Compares file identities rather than paths, so another spelling or a link to the same file is
// found. It has to run before a PreviewFolder is made on the folder, because that constructor
// deletes the matching files.
void RefuseInputInPreviewFolder(const std::string& input, const std::string& folder) {
    const std::optional<FileIdentity> file = IdentityOf(input);
    if (!file)
        return;
    // A folder that does not exist yet sets ec and yields no entries, so nothing is refused.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (IsOwnFile(entry.path().filename().string()) &&
            IdentityOf(entry.path().string()) == file) {
            throw QuernError("Q209", {{"input", input}, {"folder", folder}});
        }
    }
}

std::uint32_t GradeColour(char grade) {
    switch (grade) {
        case 'A':
            return 0x1A9641;
        case 'B':
            return 0x6AAF1E;
        case 'C':
            return 0xD9A400;
        case 'D':
            return 0xE8650C;
        // F lands here, and so does any character outside A to D.
        default:
            return 0x9E0A0A;
    }
}

// Number 12 gives "label-00012.png" and 123456 gives "label-123456.png". IsOwnFile has to accept
// every name made here, or cleaning up would leave pictures behind.
std::string PreviewFileName(std::int64_t number) {
    return "label-" + PadDecimal(number, 5) + ".png";
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. UTF-8 text
// survives byte by byte, because the bytes of a multi-byte character are all 0x80 or above and
// match none of the cases.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One core is left to the handing thread: 8 cores give 7 writers and room for 14 waiting pictures,
// while 1 core still gives 1 writer and room for 2.
PreviewFolder::PreviewFolder(std::string folder, const std::string& title, bool summaryFirst,
                             unsigned cores)
    : folder_(std::move(folder)),
      writerCount_(std::max(cores, 2u) - 1),
      queued_(std::max<std::size_t>(kQueued, 2 * std::size_t{writerCount_})) {
    std::error_code ec;
    // The result is true only when the folder was made by this call; created_ later decides
    // whether the destructor may remove the folder itself.
    created_ = std::filesystem::create_directories(folder_, ec);
    if (ec)
        ThrowWriteError(folder_, ec.message());
    open_ = OpenFolder::Open(folder_, true);
    // The folder shows one run: the pictures of an earlier, longer run go first.
    if (!created_)
        RemoveOwnFiles(open_);
    sheetPart_ = open_.PathOf("index.html.part");
    // The sheet is written without a name, and named only once complete, so that a run cut
    // short leaves no half sheet; where the file system cannot, it is written as a part file.
    const int unnamed = ::openat(open_.Fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    const int fd = unnamed >= 0 ? unnamed : open_.CreateFile("index.html.part");
    sheet_ = ::fdopen(fd, "wb");
    if (sheet_ == nullptr) {
        // close may overwrite errno, so the reason for the failure is kept first.
        const int err = errno;
        ::close(fd);
        ThrowWriteError(sheetPart_, std::strerror(err));
    }
    sheetUnnamed_ = unnamed >= 0;
    // Each marker of the template is replaced once; the texts put in are never scanned, so a
    // title holding a marker stays as it is. The words are in the process's language.
    const std::pair<std::string_view, std::string> markers[] = {
        {"%LANG%", Message("page-lang").Text()},
        {"%TITLE%", HtmlEscape(Message("sheet-title", {{"title", title}}).Text())},
        {"%ABOUT%", HtmlEscape(Message("sheet-about").Text())},
    };
    std::string head;
    std::string_view rest = kSheetHead;
    // Each round finds the marker that stands earliest in the rest, copies the text before it,
    // adds the replacement and moves past it. All markers are tried again every round because
    // %TITLE% stands in the template twice.
    for (;;) {
        std::size_t at = std::string_view::npos;
        const std::pair<std::string_view, std::string>* marker = nullptr;
        for (const auto& m : markers) {
            // A marker that is absent gives npos, which is not less than at, so it can't win; when
            // none is left, marker stays null and the loop ends.
            if (const std::size_t found = rest.find(m.first); found < at) {
                at = found;
                marker = &m;
            }
        }
        if (marker == nullptr)
            break;
        head.append(rest.substr(0, at));
        head += marker->second;
        rest.remove_prefix(at + marker->first.size());
    }
    head.append(rest);
    if (summaryFirst) {
        // The summary goes before the labels' sheet: its start is written with it.
        head.erase(head.size() - std::string_view(kSheetStart).size());
    }
    Put(head);
    if (summaryFirst) {
        // tmpfile gives a stream open for writing and reading, whose file disappears when it is
        // closed. A non-null rows_ is also what tells PutRow and FinishWithSummary that a summary
        // comes first.
        rows_ = std::tmpfile();
        if (rows_ == nullptr)
            ThrowWriteError(sheetPart_, std::strerror(errno));
    }
}

// The order matters: the writers are joined before the files are removed, as a running writer
// could otherwise create a picture after the clean-up, and a std::thread destroyed while joinable
// ends the process.
PreviewFolder::~PreviewFolder() {
    if (!writers_.empty()) {
        {
            // Pictures still waiting belong to a job that failed: they are dropped.
            const std::lock_guard lock(mutex_);
            // Set under the mutex so that a writer between testing its condition and going to
            // sleep can't miss the wake-up that follows.
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& writer : writers_)
            writer.join();
    }
    if (sheet_ != nullptr)
        std::fclose(sheet_);
    if (rows_ != nullptr)
        std::fclose(rows_);
    // A run that did not finish leaves nothing: no pictures without a sheet, and no folder it
    // made.
    if (!finished_) {
        RemoveOwnFiles(open_);
        std::error_code ec;
        // remove deletes a directory only when it is empty, so a folder that has gained other
        // files stays. Parent folders made along with it are kept as well.
        if (created_)
            std::filesystem::remove(folder_, ec);
    }
}

void PreviewFolder::Put(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), sheet_) != text.size())
        ThrowWriteError(sheetPart_, std::strerror(errno));
}

// Rows go straight to the sheet unless rows_ is open. Errors of either stream are reported under
// the sheet's path.
void PreviewFolder::PutRow(const std::string& text) {
    if (rows_ == nullptr) {
        Put(text);
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), rows_) != text.size())
        ThrowWriteError(sheetPart_, std::strerror(errno));
}

namespace {

// Writes one label's picture. A label whose print area lies wholly on it is black and white,
// one bit a dot as the canvas stores it; otherwise the columns outside the label are grey.
void WritePlainPicture(const OpenFolder& folder, const std::string& name, const MonoBitmap& ink,
                       int left, PngEncoder& encoder) {
    const int width = ink.Width();
    // Eight dots a byte, rounded up: a width of 10 takes 2 bytes.
    const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
    // With no columns left of the label, just ink and paper occur, so the canvas rows are copied
    // as they are.
    if (left <= 0) {
        WritePng(
            folder, name, width, ink.Height(), PngColour::Mono,
            [&](int y, std::uint8_t* row) { std::memcpy(row, ink.Row(y), bytes); },
            {0x00, 0x55, 0xAA, 0xFF}, &encoder);
        return;
    }
    // Pixel values: 0 ink, 1 ink outside the label, 2 outside the label, 3 paper. Eight dots of
    // the canvas (stored 1 = paper) become two bytes of four values each.
    static constexpr auto kPaperOrInk = [] {
        std::array<std::uint16_t, 256> table{};
        for (int b = 0; b < 256; ++b) {
            std::uint16_t v = 0;
            // Bits are taken from the highest down, so the leftmost dot ends in the highest pair:
            // 0x80, one paper dot and seven inked, becomes 0xC000.
            for (int bit = 7; bit >= 0; --bit)
                v = static_cast<std::uint16_t>(v << 2 | ((b >> bit) & 1 ? 3 : 0));
            table[static_cast<std::size_t>(b)] = v;
        }
        return table;
    }();
    // Four dots a byte, rounded up: a width of 10 takes 3 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) / 4;
    WritePng(
        folder, name, width, ink.Height(), PngColour::Grey4,
        [&](int y, std::uint8_t* row) {
            const std::uint8_t* bits = ink.Row(y);
            for (std::size_t i = 0; i < bytes; ++i) {
                const std::uint16_t v = kPaperOrInk[bits[i]];
                // The high byte holds the four leftmost dots and goes first, whatever the byte
                // order of the machine.
                row[2 * i] = static_cast<std::uint8_t>(v >> 8);
                // The last canvas byte may expand past the end of the row. At width 10 its second
                // half would be row[3] of a 3-byte row, so it is dropped.
                if (2 * i + 1 < rowBytes)
                    row[2 * i + 1] = static_cast<std::uint8_t>(v);
            }
            // The columns outside the label: light grey, and dark grey where inked.
            for (int x = 0; x < left; ++x) {
                // A clear bit is ink. For x = 5 the test takes bit 0x04 of bits[0], and the pixel
                // lies in row[1] at shift 4.
                const bool black = (bits[x >> 3] & (0x80 >> (x & 7))) == 0;
                const int shift = 6 - 2 * (x & 3);
                std::uint8_t& b = row[x >> 2];
                // The pixel's two bits are cleared before the new value goes in, since the table
                // has already set them to 0 or 3.
                b = static_cast<std::uint8_t>((b & ~(3 << shift)) | (black ? 1 : 2) << shift);
            }
        },
        {kInk, kInkOutsideLabel, kOutsideLabel, kPaper}, &encoder);
}

// The marks of a label over its picture: for each dot, 0 where nothing is drawn, else the
// colour's place in the palette plus one.
struct MarkLayer {
    int width = 0, height = 0;
    std::vector<std::uint8_t> dots;
    std::vector<std::uint32_t> palette;

    // Places start at 1 because 0 in dots means nothing is drawn. The colours in use are five for
    // grades, white and kMarkColour, so a byte is enough.
    std::uint8_t IndexOf(std::uint32_t colour) {
        const auto at = std::find(palette.begin(), palette.end(), colour);
        if (at != palette.end())
            return static_cast<std::uint8_t>(at - palette.begin() + 1);
        palette.push_back(colour);
        return static_cast<std::uint8_t>(palette.size());
    }
    // Fills a half-open rectangle, without column x1 and row y1. Clipping to the layer lets
    // callers pass boxes and letters that reach over an edge; a rectangle wholly outside draws
    // nothing.
    void Fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
              std::uint8_t colour) {
        x0 = std::max<std::int64_t>(x0, 0), y0 = std::max<std::int64_t>(y0, 0);
        x1 = std::min<std::int64_t>(x1, width), y1 = std::min<std::int64_t>(y1, height);
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x)
                dots[static_cast<std::size_t>(y * width + x)] = colour;
        }
    }
};

// A label's marks: each finding's box outlined just outside itself in kMarkColour and its code
// beside it (above the box where there is room, else below it, else inside it); each grade a
// filled box beside its symbol's (right of it, else left of it, else inside its corner) with
// the letter in white.
MarkLayer MarkDots(int width, int height, const std::vector<PictureMark>& marks, MonoFace& face) {
    MarkLayer layer;
    layer.width = width;
    layer.height = height;
    layer.dots.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const int line = std::clamp(std::min(width, height) / 150, 2, 6);
    const int cellHeight = std::clamp(height / 16, 12, 40);
    const int cellWidth = cellHeight * 3 / 5;
    const auto text = [&](std::string_view letters, std::int64_t x, std::int64_t top,
                          std::uint8_t colour) {
        for (const char c : letters) {
            // A character for which the face returns no glyph draws nothing but still takes up a
            // cell, so the following letters keep their places.
            if (const std::shared_ptr<const std::vector<InkRun>> runs =
                    face.Glyph(static_cast<unsigned char>(c), cellWidth, cellHeight)) {
                for (const InkRun& r : *runs)
                    layer.Fill(x + r.x0, top + r.y, x + r.x1, top + r.y + 1, colour);
            }
            x += cellWidth;
        }
    };
    for (const PictureMark& m : marks) {
        const DotRect& b = m.box;
        // A non-zero grade makes the mark a grade box; its code is then not drawn.
        if (m.grade != 0) {
            const std::uint8_t fill = layer.IndexOf(GradeColour(m.grade));
            const std::uint8_t white = layer.IndexOf(0xFFFFFF);
            const int padding = std::max(line, cellWidth / 4);
            const int side = cellHeight + 2 * padding;
            const int gap = line * 2;
            // With side 52 and gap 10 on a width of 800, a box ending at 700 gets its grade at
            // 710. One ending at 760 would need 822, so the grade goes left if x0 is at least 62.
            const std::int64_t x = b.x1 + gap + side <= width ? b.x1 + gap
                                   : b.x0 - gap - side >= 0   ? b.x0 - gap - side
                                                              : b.x1 - side;
            // Keeps the grade box within the height. The inner max holds the upper bound at 0 or
            // more, as std::clamp needs bounds in order when the picture is lower than the box.
            const std::int64_t y = std::clamp<std::int64_t>(b.y0, 0, std::max(height - side, 0));
            layer.Fill(x, y, x + side, y + side, fill);
            text(std::string_view(&m.grade, 1), x + (side - cellWidth) / 2, y + padding, white);
            continue;
        }
        const std::uint8_t red = layer.IndexOf(kMarkColour);
        // The top and bottom strips take in the corners, and the side strips fill only the rows
        // between them, so the symbol's own dots stay uncovered.
        layer.Fill(b.x0 - line, b.y0 - line, b.x1 + line, b.y0, red);
        layer.Fill(b.x0 - line, b.y1, b.x1 + line, b.y1 + line, red);
        layer.Fill(b.x0 - line, b.y0, b.x0, b.y1, red);
        layer.Fill(b.x1, b.y0, b.x1 + line, b.y1, red);
        // With lines of 5 and letters 40 high, the code goes above only when y0 is at least 45.
        // Otherwise it needs 45 free rows under the box, and failing that it starts at the box's
        // top row.
        const std::int64_t textTop = b.y0 - line - cellHeight >= 0        ? b.y0 - line - cellHeight
                                     : b.y1 + line + cellHeight <= height ? b.y1 + line
                                                                          : b.y0;
        text(m.code, std::max<std::int64_t>(b.x0, 0), textTop, red);
    }
    return layer;
}

// A label's picture in colour: ink and paper as WritePlainPicture draws them, and the marks
// over them.
void WriteMarkedPicture(const OpenFolder& folder, const std::string& name, const MonoBitmap& ink,
                        int left, const MarkLayer& marks, PngEncoder& encoder) {
    const auto channel = [](std::uint32_t colour, int shift) {
        return static_cast<std::uint8_t>(colour >> shift);
    };
    WritePng(
        folder, name, ink.Width(), ink.Height(), PngColour::Rgb,
        [&](int y, std::uint8_t* row) {
            const std::uint8_t* mark =
                marks.dots.data() +
                static_cast<std::size_t>(y) * static_cast<std::size_t>(marks.width);
            for (int x = 0; x < ink.Width(); ++x) {
                std::uint8_t* px = row + 3 * static_cast<std::size_t>(x);
                if (mark[x] != 0) {
                    // Undoes the offset of IndexOf: a stored 1 is palette[0].
                    const std::uint32_t colour = marks.palette[mark[x] - 1u];
                    px[0] = channel(colour, 16);
                    px[1] = channel(colour, 8);
                    px[2] = channel(colour, 0);
                    continue;
                }
                const bool black = ink.IsBlack(x, y);
                const std::uint8_t grey =
                    x < left ? (black ? kInkOutsideLabel : kOutsideLabel) : (black ? kInk : kPaper);
                px[0] = px[1] = px[2] = grey;
            }
        },
        {0x00, 0x55, 0xAA, 0xFF}, &encoder);
}

}  // namespace

void PreviewFolder::WritePicture(const Picture& picture, Writer& writer) {
    if (picture.marks.empty()) {
        WritePlainPicture(open_, picture.name, picture.ink, picture.labelLeft, writer.encoder);
        return;
    }
    // The face is made once per Writer and not shared, so threads drawing marks need no lock for
    // it.
    if (!writer.markFace)
        writer.markFace = std::make_unique<MonoFace>();
    const MarkLayer marks =
        MarkDots(picture.ink.Width(), picture.ink.Height(), picture.marks, *writer.markFace);
    WriteMarkedPicture(open_, picture.name, picture.ink, picture.labelLeft, marks, writer.encoder);
}

// Copies the canvas, so the caller may reuse or destroy it as soon as this returns. The large copy
// is made between two short locked sections, which leaves the writers free to go on meanwhile.
void PreviewFolder::Queue(const MonoBitmap& ink, int labelLeft, std::string name,
                          std::vector<PictureMark> marks) {
    Picture picture;
    {
        std::unique_lock lock(mutex_);
        // Rather than wait for room, this thread writes too.
        while (!failure_ && queue_.size() >= queued_)
            WriteOldest(handing_, lock);
        // A failure on a writing thread surfaces on the handing thread at its next label, or in
        // WaitForPictures if no label follows.
        if (failure_)
            std::rethrow_exception(failure_);
        if (!spare_.empty()) {
            picture.ink = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    picture.name = std::move(name);
    picture.ink = ink;  // into the spare's memory when it is large enough
    picture.labelLeft = labelLeft;
    picture.marks = std::move(marks);
    {
        // Only this thread adds pictures: there is still room.
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(picture));
    }
    work_.notify_one();
    // Threads start after the first picture is queued, so a job without labels starts none. A new
    // thread tests the queue before sleeping and therefore finds a picture whose notification came
    // too early for it.
    while (writers_.size() < writerCount_)
        writers_.emplace_back([this] { WritePictures(); });
}

void PreviewFolder::WritePictures() {
    Writer writer;
    std::unique_lock lock(mutex_);
    while (true) {
        work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        // Tested before the queue, so stopping leaves waiting pictures unwritten.
        if (stop_)
            return;
        WriteOldest(writer, lock);
    }
}

// Needs a non-empty queue, which both callers check under the lock. The lock is released while
// encoding, so other threads can queue and write at the same time.
void PreviewFolder::WriteOldest(Writer& writer, std::unique_lock<std::mutex>& lock) {
    Picture picture = std::move(queue_.front());
    queue_.pop_front();
    // Counted before the lock is released; otherwise WaitForPictures could see an empty queue and
    // return while this picture is still being written.
    ++writing_;
    lock.unlock();
    std::exception_ptr failed;
    try {
        WritePicture(picture, writer);
        struct stat written {};
        // The size is read back from the folder after writing; if that fails, the picture is
        // merely left out of the total.
        if (::fstatat(open_.Fd(), picture.name.c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0)
            pictureBytes_ += static_cast<std::int64_t>(written.st_size);
    } catch (...) {
        // Kept rather than let through: an exception leaving a thread's function would end the
        // process, and the count below must go down in either case.
        failed = std::current_exception();
    }
    lock.lock();
    --writing_;
    // Only the first failure is kept, and it is the one rethrown to the caller.
    if (failed && !failure_) {
        failure_ = failed;
        queue_.clear();  // the job stops at the error: the rest need not be written
    }
    spare_.push_back(std::move(picture.ink));
    room_.notify_all();
}

void PreviewFolder::WaitForPictures() {
    std::unique_lock lock(mutex_);
    // A failure ends the wait at once, even while other pictures are being written; the destructor
    // still joins their threads.
    room_.wait(lock, [&] { return failure_ || (queue_.empty() && writing_ == 0); });
    if (failure_)
        std::rethrow_exception(failure_);
}

std::string PreviewFolder::LegendHtml(const std::vector<std::string>& legend,
                                      const std::vector<std::string>& renderingNotes) {
    std::string html;
    for (const auto& line : legend) {
        // Lines are matched by their whole text. A note that comes with 200 labels is left out of
        // each legend and enters renderingNotes_ once, in order of first appearance.
        if (std::find(renderingNotes.begin(), renderingNotes.end(), line) != renderingNotes.end()) {
            if (std::find(renderingNotes_.begin(), renderingNotes_.end(), line) ==
                renderingNotes_.end())
                renderingNotes_.push_back(line);
            continue;
        }
        html += "<li>" + HtmlEscape(line) + "</li>";
    }
    // No lines left means no list at all, rather than an empty one.
    return html.empty() ? html : "\n<ul>" + html + "</ul>";
}

void PreviewFolder::Label(const PreviewLabel& label) {
    ThrowIfStopped();
    const PreviewCanvas& canvas = *label.canvas;
    const std::string name = PreviewFileName(label.number);
    // Queued before the row is written, so the error of an earlier picture is raised without
    // adding another row.
    Queue(canvas.Ink(), label.labelLeft, name);
    const std::string number = IntText(label.number);
    std::string html =
        "<figure id=\"label-" + number + "\"><a href=\"" + name + "\"><img src=\"" + name +
        "\" width=\"" + IntText(canvas.Width()) + "\" height=\"" + IntText(canvas.Height()) +
        "\" alt=\"" + HtmlEscape(Message("page-label", {{"number", number}}).Text()) +
        "\"></a>\n<figcaption>" +
        HtmlEscape(
            Message("sheet-caption", {{"number", number}, {"quantity", label.quantity}}).Text());
    html += LegendHtml(label.legend, label.renderingNotes);
    html += "</figcaption></figure>\n";
    PutRow(html);
}

void PreviewFolder::CheckedLabel(const CheckedLabelPicture& label) {
    ThrowIfStopped();
    const std::string name = PreviewFileName(label.number);
    // The name is passed as a copy because the row below still needs it. label.ink has to stay
    // valid only for this call.
    Queue(*label.ink, label.labelLeft, name, label.marks);
    const std::string number = IntText(label.number);
    std::string html =
        "<figure id=\"label-" + number + "\"" + (label.findings.empty() ? "" : " class=\"found\"") +
        "><a href=\"" + name + "\"><img src=\"" + name + "\" width=\"" +
        IntText(label.ink->Width()) + "\" height=\"" + IntText(label.ink->Height()) + "\" alt=\"" +
        HtmlEscape(Message("page-label", {{"number", number}}).Text()) + "\"></a>\n<figcaption>" +
        HtmlEscape(Message("sheet-checked-caption",
                           {{"number", number}, {"line", label.line}, {"quantity", label.quantity}})
                       .Text());
    if (!label.findings.empty()) {
        html += "\n<ul class=\"findings\">";
        for (const auto& line : label.findings)
            html += "<li>" + HtmlEscape(line) + "</li>";
        html += "</ul>";
    }
    html += LegendHtml(label.legend, label.renderingNotes);
    html += "</figcaption></figure>\n";
    PutRow(html);
}

void PreviewFolder::Finish(const std::vector<std::string>& notes) {
    FinishWithSummary("", notes);
}

// The summary goes into the sheet unescaped, so its texts must be escaped by the caller. It is
// written only when the folder was made with summaryFirst.
void PreviewFolder::FinishWithSummary(const std::string& summary,
                                      const std::vector<std::string>& jobNotes) {
    WaitForPictures();
    if (rows_ != nullptr) {
        // The summary, then the labels' rows kept aside until now.
        Put(summary);
        Put(std::string(kSheetStart));
        // A stream used for writing must be repositioned before it is read, and the copy has to
        // start at the first row.
        std::rewind(rows_);
        std::vector<char> buffer(std::size_t{1} << 16);
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), rows_)) > 0;) {
            if (std::fwrite(buffer.data(), 1, n, sheet_) != n)
                ThrowWriteError(sheetPart_, std::strerror(errno));
        }
        // fread returns 0 both at the end and on an error; this tells them apart, so that rows cut
        // short don't pass for a complete sheet.
        if (std::ferror(rows_) != 0)
            ThrowWriteError(sheetPart_, std::strerror(errno));
        std::fclose(rows_);
        // Cleared so that the destructor doesn't close the stream a second time.
        rows_ = nullptr;
    }
    std::vector<std::string> notes = renderingNotes_;
    notes.insert(notes.end(), jobNotes.begin(), jobNotes.end());
    std::string html = "</div>\n";
    if (!notes.empty()) {
        html += "<section class=\"notes\"><h2>" + HtmlEscape(Message("sheet-job-notes").Text()) +
                "</h2><ul>";
        for (const auto& note : notes)
            html += "<li>" + HtmlEscape(note) + "</li>";
        html += "</ul></section>\n";
    }
    html += "</body>\n</html>\n";
    Put(html);
    std::FILE* file = sheet_;
    // This function owns the stream from now on and closes it on each path; the destructor must
    // not close it again after a throw.
    sheet_ = nullptr;
    const bool flushed = std::fflush(file) == 0;
    const int err = errno;
    if (sheetUnnamed_) {
        // The complete sheet gets its name; the folder holds no sheet while the run lasts.
        const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
        // linkat does not replace an existing name but fails with EEXIST, so the name is freed
        // first.
        open_.Remove("index.html");
        // Naming goes through the open descriptor's /proc link, so it must precede fclose: closing
        // a file that has no name discards it. A failed flush skips the naming.
        const bool named = flushed && ::linkat(AT_FDCWD, self.c_str(), open_.Fd(), "index.html",
                                               AT_SYMLINK_FOLLOW) == 0;
        const int linkErr = flushed ? errno : err;
        // fclose stands first in the condition so that it runs whether or not the naming worked.
        // When the naming failed, its saved error is reported rather than one from closing.
        if (std::fclose(file) != 0 || !named) {
            open_.Remove("index.html");
            ThrowWriteError(open_.PathOf("index.html"), std::strerror(named ? errno : linkErr));
        }
        finished_ = true;
        return;
    }
    if (std::fclose(file) != 0 || !flushed) {
        open_.Remove("index.html.part");
        ThrowWriteError(sheetPart_, std::strerror(flushed ? errno : err));
    }
    try {
        open_.Rename("index.html.part", "index.html");
    } catch (...) {
        open_.Remove("index.html.part");
        throw;
    }
    // Set last on both paths, so any earlier throw leaves the destructor to clean up.
    finished_ = true;
}

}  // namespace quern
