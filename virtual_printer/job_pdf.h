// A job's labels as one PDF document: one page per label at the label's own size, its
// picture drawn dot for dot. The pictures' compressed PNG data goes into the document as it
// is (a PDF image with the PNG predictor), so a page costs neither a decoded picture nor the
// document in memory: the document is written piece by piece, each piece bounded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quern {

class JobPdfWriter {
  public:
    // The labels' PNG pictures (one dot a pixel), in page order. Nothing is read yet.
    JobPdfWriter(std::vector<std::string> pictures, double dotsPerMm);
    ~JobPdfWriter();
    JobPdfWriter(const JobPdfWriter&) = delete;
    JobPdfWriter& operator=(const JobPdfWriter&) = delete;

    // Appends the next piece of the document (at most about kPieceBytes) to `out`; false, with
    // nothing appended, when the document is complete. Raises when a picture cannot be read.
    bool Next(std::string& out);

    static constexpr std::size_t kPieceBytes = 1 << 16;

  private:
    // Where a picture's compressed data lies in its file.
    struct Chunk {
        long offset;
        std::uint32_t length;
    };

    void StartPage(std::string& out);
    void Object(std::string& out);

    std::vector<std::string> pictures_;
    double pointsPerDot_;
    std::uint64_t written_ = 0;           // before the piece being appended
    std::size_t base_ = 0;                // where that piece begins in its string
    std::vector<std::uint64_t> offsets_;  // of objects 1, 2, ...
    std::size_t page_ = 0;
    bool started_ = false;
    bool done_ = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
    std::vector<Chunk> chunks_;
    std::size_t chunk_ = 0;
    std::uint32_t chunkDone_ = 0;
};

// The whole document at once (small jobs, tests).
std::string JobPdf(const std::vector<std::string>& pictures, double dotsPerMm);

}  // namespace quern
