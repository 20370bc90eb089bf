// The preview folder: one PNG picture per label (label-00001.png, ...) and index.html, a
// contact sheet that shows every label with its number, quantity and legend. Sheet rows are
// written as each label completes; pictures are encoded on a second thread while the next
// label is drawn, a few labels behind at most, and all of them before the sheet is complete.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/interpreter.h"
#include "platform/folder.h"

namespace quern {

// Grey levels of the pictures: ink, paper, and the print area outside the label (light
// grey) with the ink there (dark grey), which does not reach the label.
inline constexpr std::uint8_t kPaper = 0xFF;
inline constexpr std::uint8_t kInk = 0x00;
inline constexpr std::uint8_t kOutsideLabel = 0xD8;
inline constexpr std::uint8_t kInkOutsideLabel = 0x80;

// "label-00001.png": at least five digits, never cut.
std::string PreviewFileName(std::int64_t number);

// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

// Raises when the file INPUT, which the run reads, is one of the pictures or the sheet (by any
// name or link) that a preview into FOLDER removes or replaces.
void RefuseInputInPreviewFolder(const std::string& input, const std::string& folder);

class PreviewFolder final : public PreviewLabelSink {
  public:
    // Creates the folder when missing, or removes the pictures and sheet of an earlier run
    // from it. `title` names the job (a file name, UTF-8). Destroyed before Finish, it removes
    // what it wrote, and the folder when it made it.
    PreviewFolder(std::string folder, const std::string& title);
    ~PreviewFolder() override;
    PreviewFolder(const PreviewFolder&) = delete;
    PreviewFolder& operator=(const PreviewFolder&) = delete;

    void Label(const PreviewLabel& label) override;
    void Finish(const std::vector<std::string>& notes) override;
    // The bytes of the pictures written so far (a few labels behind those handed over).
    std::int64_t PictureBytes() const { return pictureBytes_; }

  private:
    // A label's picture waiting to be written: a copy of its canvas.
    struct Picture {
        std::string name;
        MonoBitmap ink;
        int labelLeft = 0;
    };

    void Put(const std::string& text);
    // Hands the picture to the writing thread; waits while kQueued pictures wait already.
    // Raises the error of a picture written earlier, if one failed.
    void Queue(const PreviewLabel& label, std::string name);
    // Waits until every picture is written; raises the first error.
    void WaitForPictures();
    void WritePictures();

    // Pictures that may wait for the writing thread besides the one it writes.
    static constexpr std::size_t kQueued = 2;

    std::string folder_;
    // Every file is made in the folder as it was opened, never through a link.
    OpenFolder open_;
    std::string sheetPart_;
    std::FILE* sheet_ = nullptr;
    // The sheet is written to a file without a name, which gets its name only when complete, so
    // that a run killed part way (a second signal) leaves no part file; sheetPart_ is used
    // only where the file system has no such files.
    bool sheetUnnamed_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Picture> queue_;      // oldest first
    std::vector<MonoBitmap> spare_;  // written pictures' memory, for the next copies
    bool writing_ = false;           // the thread holds a picture
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread writer_;  // started with the first label
    std::atomic<std::int64_t> pictureBytes_{0};
    bool created_ = false;
    bool finished_ = false;
};

}  // namespace quern
