// The preview folder: one PNG picture per label (label-00001.png, ...) and index.html, a
// contact sheet that shows every label with its number, quantity and legend. Pictures and
// sheet rows are written as each label completes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "preview/interpreter.h"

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

  private:
    void Put(const std::string& text);

    std::string folder_;
    std::string sheetPart_;
    std::FILE* sheet_ = nullptr;
    bool created_ = false;
    bool finished_ = false;
};

}  // namespace quern
