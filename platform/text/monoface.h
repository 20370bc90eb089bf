// A monospace face for drawing text into fixed character cells: each character is scaled so
// that its advance fills the cell's width and the face's ascent and descent its height.
// Characters the face lacks come from another installed face that has them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace quern {

// One horizontal run of ink in cell coordinates: dots x0 to x1 - 1 of row y, (0, 0) being
// the cell's top-left dot. Runs may reach outside the cell.
struct InkRun {
    int y, x0, x1;
};

class MonoFace {
  public:
    // The largest cell side drawn from a face; larger cells are the caller's to approximate.
    static constexpr int kMaxCell = 4000;

    // Finds "DejaVu Sans Mono" through fontconfig; raises when no face can be opened.
    MonoFace();
    ~MonoFace();
    MonoFace(const MonoFace&) = delete;
    MonoFace& operator=(const MonoFace&) = delete;

    // The runs of the character drawn into a cell of width x height dots, or nullptr when no
    // installed face has it or the cell is empty or larger than kMaxCell. Any thread may ask
    // (one face and its glyphs serve every job of the virtual printer); the runs stay as they
    // are while the caller holds them.
    std::shared_ptr<const std::vector<InkRun>> Glyph(char32_t c, int width, int height);

  private:
    struct Face;
    Face* FaceFor(char32_t c);
    Face* OpenFace(const std::string& file, int index);

    void* library_ = nullptr;  // FT_Library
    std::vector<std::unique_ptr<Face>> faces_;
    Face* primary_ = nullptr;
    std::map<char32_t, Face*> fallback_;
    std::mutex mutex_;  // over the faces, the fallbacks and the glyphs
    std::map<std::tuple<char32_t, int, int>, std::shared_ptr<const std::vector<InkRun>>> cache_;
};

}  // namespace quern
