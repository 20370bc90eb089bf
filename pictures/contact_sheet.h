// The preview folder: one PNG picture per label (label-00001.png, ...) and index.html, a
// contact sheet that shows every label with its number, quantity and legend. Sheet rows are
// written as each label completes; pictures are encoded on writing threads of their own while
// the next labels are drawn, a few labels behind at most, and all of them before the sheet is
// complete.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/interpreter.h"
#include "platform/folder.h"
#include "platform/images/pngwriter.h"
#include "platform/text/monoface.h"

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

// A finding drawn on a label's picture: its object's box outlined in colour, its code beside.
// With a grade instead: a verified symbol's overall grade, a small box filled in the grade's
// colour with the letter in white, beside the symbol's box (right of it where there is room).
struct PictureMark {
    DotRect box;
    std::string code;
    char grade = 0;  // 'A'-'F': a grade's mark, not a finding's
};

// The colour of the marks (red, 0xRRGGBB): a picture with marks is an RGB picture.
inline constexpr std::uint32_t kMarkColour = 0xE0102A;

// The colour of a grade's mark: green for A through yellow and orange to dark red for F.
std::uint32_t GradeColour(char grade);

// A label the check drew: its picture, what to mark on it and the lines that tell its findings.
struct CheckedLabelPicture {
    std::int64_t number = 0;  // 1-based, in job order
    std::int64_t line = 0;    // of the data file
    std::int64_t quantity = 0;
    const MonoBitmap* ink = nullptr;
    int labelLeft = 0;
    std::vector<std::string> legend;          // UTF-8
    std::vector<std::string> renderingNotes;  // lines of the legend that belong to the sheet
    std::vector<PictureMark> marks;
    std::vector<std::string> findings;  // UTF-8, one line a finding
};

class PreviewFolder final : public PreviewLabelSink {
  public:
    // Creates the folder when missing, or removes the pictures and sheet of an earlier run
    // from it. `title` names the job (a file name, UTF-8). Destroyed before Finish, it removes
    // what it wrote, and the folder when it made it. With summaryFirst the labels' rows wait in
    // a file without a name until FinishWithSummary puts the summary before them. The pictures
    // are encoded on CORES cores: by CORES - 1 threads (at least one), each with a compressor
    // of its own, and by the thread that hands them over whenever twice as many pictures as
    // there are threads (at least kQueued) wait already.
    PreviewFolder(std::string folder, const std::string& title, bool summaryFirst = false,
                  unsigned cores = 1);
    ~PreviewFolder() override;
    PreviewFolder(const PreviewFolder&) = delete;
    PreviewFolder& operator=(const PreviewFolder&) = delete;

    void Label(const PreviewLabel& label) override;
    void Finish(const std::vector<std::string>& notes) override;
    // A label of the check, with its findings marked on its picture and listed under it.
    void CheckedLabel(const CheckedLabelPicture& label);
    // Finish, with SUMMARY (HTML) at the top of the sheet.
    void FinishWithSummary(const std::string& summary, const std::vector<std::string>& notes);
    // The bytes of the pictures written so far (a few labels behind those handed over).
    std::int64_t PictureBytes() const { return pictureBytes_; }

  private:
    // A label's picture waiting to be written: a copy of its canvas.
    struct Picture {
        std::string name;
        MonoBitmap ink;
        int labelLeft = 0;
        std::vector<PictureMark> marks;
    };

    void Put(const std::string& text);
    // A label's row of the sheet: into the rows' file when the summary comes first.
    void PutRow(const std::string& text);
    // What a writing thread keeps from one picture to the next.
    struct Writer {
        PngEncoder encoder;
        std::unique_ptr<MonoFace> markFace;  // for the marks' codes, made when first needed
    };

    // Hands the picture to the writing threads; while queued_ pictures wait already, writes
    // the oldest of them itself. Raises the error of a picture written earlier, if one failed.
    void Queue(const MonoBitmap& ink, int labelLeft, std::string name,
               std::vector<PictureMark> marks = {});
    // The legend's lines under a picture, those about the preview's drawing kept for the sheet.
    std::string LegendHtml(const std::vector<std::string>& legend,
                           const std::vector<std::string>& renderingNotes);
    void WritePicture(const Picture& picture, Writer& writer);
    // Waits until every picture is written; raises the first error.
    void WaitForPictures();
    void WritePictures();
    // Writes the oldest waiting picture with WRITER (LOCK held on entry and on return) and
    // records what came of it.
    void WriteOldest(Writer& writer, std::unique_lock<std::mutex>& lock);

    // Pictures that may wait for the writing threads besides those they write: at least this
    // many, and two a writer.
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
    std::FILE* rows_ = nullptr;  // with the summary first: the labels' rows until the end
    // Notes on how the preview draws (an approximated font), shown once for the sheet.
    std::vector<std::string> renderingNotes_;
    unsigned writerCount_;
    std::size_t queued_;
    Writer handing_;  // the handing thread's, for the pictures it writes itself

    std::mutex mutex_;
    std::condition_variable work_;   // a picture waits, or the writers are to stop
    std::condition_variable room_;   // a picture is written, or failed
    std::deque<Picture> queue_;      // oldest first
    std::vector<MonoBitmap> spare_;  // written pictures' memory, for the next copies
    unsigned writing_ = 0;           // pictures the threads hold
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> writers_;  // started with the first label
    std::atomic<std::int64_t> pictureBytes_{0};
    bool created_ = false;
    bool finished_ = false;
};

}  // namespace quern
