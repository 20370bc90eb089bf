#include "preview/contactsheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fields/numtext.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/pngwriter.h"
#include "platform/signals.h"

namespace quern {

namespace {

[[noreturn]] void ThrowWriteError(const std::string& path, const std::string& why) {
    throw QuernError("Q207", {{"file", path}, {"reason", why}});
}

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
</style>
</head>
<body>
<h1>%TITLE%</h1>
<p class="about">%ABOUT%</p>
<div class="sheet">
)";

// The files a run writes into its folder: label-<digits>.png, index.html and its part file.
bool IsOwnFile(const std::string& name) {
    if (name == "index.html" || name == "index.html.part")
        return true;
    constexpr std::string_view kHead = "label-", kTail = ".png";
    // The size must exceed head plus tail, so at least one character stands between them:
    // "label-.png" is not ours, and the digit test below rejects "label-1a.png".
    if (name.size() <= kHead.size() + kTail.size() || !name.starts_with(kHead) ||
        !name.ends_with(kTail))
        return false;
    const std::string_view digits =
        std::string_view(name).substr(kHead.size(), name.size() - kHead.size() - kTail.size());
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

void RemoveOwnFiles(const OpenFolder& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (IsOwnFile(name) && !entry.is_directory(ec))
            folder.Remove(name);
    }
}

}  // namespace

void RefuseInputInPreviewFolder(const std::string& input, const std::string& folder) {
    const std::optional<FileIdentity> file = IdentityOf(input);
    if (!file)
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (IsOwnFile(entry.path().filename().string()) &&
            IdentityOf(entry.path().string()) == file) {
            throw QuernError("Q209", {{"input", input}, {"folder", folder}});
        }
    }
}

std::string PreviewFileName(std::int64_t number) {
    return "label-" + PadDecimal(number, 5) + ".png";
}

std::string HtmlEscape(std::string_view text) {
    // Writing into a separate string means that the ampersand of an entity just produced is not
    // escaped again. The bytes of multi-byte UTF-8 characters match no case and pass unchanged.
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

PreviewFolder::PreviewFolder(std::string folder, const std::string& title)
    : folder_(std::move(folder)) {
    std::error_code ec;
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
    for (;;) {
        std::size_t at = std::string_view::npos;
        const std::pair<std::string_view, std::string>* marker = nullptr;
        for (const auto& m : markers) {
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
    Put(head);
}

PreviewFolder::~PreviewFolder() {
    if (writer_.joinable()) {
        {
            // Pictures still waiting belong to a job that failed: they are dropped.
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
    if (sheet_ != nullptr)
        std::fclose(sheet_);
    // A run that did not finish leaves nothing: no pictures without a sheet, and no folder it
    // made.
    if (!finished_) {
        RemoveOwnFiles(open_);
        std::error_code ec;
        if (created_)
            std::filesystem::remove(folder_, ec);
    }
}

void PreviewFolder::Put(const std::string& text) {
    // Output is buffered, so a full disk may show only at a later Put or at the flush in Finish.
    if (std::fwrite(text.data(), 1, text.size(), sheet_) != text.size())
        ThrowWriteError(sheetPart_, std::strerror(errno));
}

namespace {

// Writes one label's picture. A label whose print area lies wholly on it is black and white,
// one bit a dot as the canvas stores it; otherwise the columns outside the label are grey.
void WritePicture(const OpenFolder& folder, const std::string& name, const MonoBitmap& ink,
                  int left) {
    const int width = ink.Width();
    const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (left <= 0) {
        WritePng(folder, name, width, ink.Height(), PngColour::Mono,
                 [&](int y, std::uint8_t* row) { std::memcpy(row, ink.Row(y), bytes); });
        return;
    }
    // Pixel values: 0 ink, 1 ink outside the label, 2 outside the label, 3 paper. Eight dots of
    // the canvas (stored 1 = paper) become two bytes of four values each.
    static constexpr auto kPaperOrInk = [] {
        std::array<std::uint16_t, 256> table{};
        for (int b = 0; b < 256; ++b) {
            std::uint16_t v = 0;
            for (int bit = 7; bit >= 0; --bit)
                v = static_cast<std::uint16_t>(v << 2 | ((b >> bit) & 1 ? 3 : 0));
            table[static_cast<std::size_t>(b)] = v;
        }
        return table;
    }();
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) / 4;
    WritePng(folder, name, width, ink.Height(), PngColour::Grey4,
             [&](int y, std::uint8_t* row) {
                 const std::uint8_t* bits = ink.Row(y);
                 for (std::size_t i = 0; i < bytes; ++i) {
                     const std::uint16_t v = kPaperOrInk[bits[i]];
                     row[2 * i] = static_cast<std::uint8_t>(v >> 8);
                     if (2 * i + 1 < rowBytes)
                         row[2 * i + 1] = static_cast<std::uint8_t>(v);
                 }
                 // The columns outside the label: light grey, and dark grey where inked.
                 for (int x = 0; x < left; ++x) {
                     const bool black = (bits[x >> 3] & (0x80 >> (x & 7))) == 0;
                     const int shift = 6 - 2 * (x & 3);
                     std::uint8_t& b = row[x >> 2];
                     b = static_cast<std::uint8_t>((b & ~(3 << shift)) | (black ? 1 : 2) << shift);
                 }
             },
             {kInk, kInkOutsideLabel, kOutsideLabel, kPaper});
}

}  // namespace

void PreviewFolder::Queue(const PreviewLabel& label, std::string name) {
    Picture picture;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || queue_.size() < kQueued; });
        if (failure_)
            std::rethrow_exception(failure_);
        if (!spare_.empty()) {
            picture.ink = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    picture.name = std::move(name);
    picture.ink = label.canvas->Ink();  // into the spare's memory when it is large enough
    picture.labelLeft = label.labelLeft;
    {
        // Only this thread adds pictures: there is still room.
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(picture));
    }
    changed_.notify_all();
    if (!writer_.joinable())
        writer_ = std::thread([this] { WritePictures(); });
}

void PreviewFolder::WritePictures() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_)
            return;
        Picture picture = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::exception_ptr failed;
        try {
            WritePicture(open_, picture.name, picture.ink, picture.labelLeft);
            struct stat written {};
            if (::fstatat(open_.Fd(), picture.name.c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0)
                pictureBytes_ += static_cast<std::int64_t>(written.st_size);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        if (failed && !failure_) {
            failure_ = failed;
            queue_.clear();  // the job stops at the error: the rest need not be written
        }
        spare_.push_back(std::move(picture.ink));
        changed_.notify_all();
    }
}

void PreviewFolder::WaitForPictures() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, as the last picture may still be in the writer's hands. With
    // no labels this returns at once.
    changed_.wait(lock, [&] { return failure_ || (queue_.empty() && !writing_); });
    if (failure_)
        std::rethrow_exception(failure_);
}

void PreviewFolder::Label(const PreviewLabel& label) {
    ThrowIfStopped();
    const PreviewCanvas& canvas = *label.canvas;
    const std::string name = PreviewFileName(label.number);
    Queue(label, name);
    const std::string number = IntText(label.number);
    std::string html =
        "<figure id=\"label-" + number + "\"><a href=\"" + name + "\"><img src=\"" + name +
        "\" width=\"" + IntText(canvas.Width()) + "\" height=\"" + IntText(canvas.Height()) +
        "\" alt=\"" + HtmlEscape(Message("page-label", {{"number", number}}).Text()) +
        "\"></a>\n<figcaption>" +
        HtmlEscape(
            Message("sheet-caption", {{"number", number}, {"quantity", label.quantity}}).Text());
    if (!label.legend.empty()) {
        html += "\n<ul>";
        for (const auto& line : label.legend)
            html += "<li>" + HtmlEscape(line) + "</li>";
        html += "</ul>";
    }
    html += "</figcaption></figure>\n";
    Put(html);
}

void PreviewFolder::Finish(const std::vector<std::string>& notes) {
    WaitForPictures();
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
    sheet_ = nullptr;
    const bool flushed = std::fflush(file) == 0;
    const int err = errno;
    if (sheetUnnamed_) {
        // The complete sheet gets its name; the folder holds no sheet while the run lasts.
        const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
        open_.Remove("index.html");
        const bool named = flushed && ::linkat(AT_FDCWD, self.c_str(), open_.Fd(), "index.html",
                                               AT_SYMLINK_FOLLOW) == 0;
        const int linkErr = flushed ? errno : err;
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
    finished_ = true;
}

}  // namespace quern
