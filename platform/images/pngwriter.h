// PNG files of black-and-white, grey or RGB pictures, written row by row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quern {

class OpenFolder;

// Mono: black and white, one bit a pixel. Grey: 256 levels. Grey4: four grey levels of the caller's
// choice, two bits a pixel (a quarter of the data to compress, for pictures that need no more).
// Rgb: 256 levels a channel.
enum class PngColour { Mono, Grey, Grey4, Rgb };

// The levels of the Grey4 pixel values 0 to 3.
using PngGreys = std::array<std::uint8_t, 4>;

// A compressor kept from one picture to the next, so that a thread that writes many pictures
// sets one up once (its memory and tables) and resets it for each. Each thread has its own.
// Empty until its first picture; what it holds is the writer's own.
class PngEncoder {
  public:
    PngEncoder() = default;
    ~PngEncoder() {
        if (state_ != nullptr)
            release_(state_);
    }
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    void* State() const { return state_; }
    // Takes STATE, which RELEASE frees when the encoder goes.
    void Keep(void* state, void (*release)(void*)) {
        state_ = state;
        release_ = release;
    }

  private:
    void* state_ = nullptr;
    void (*release_)(void*) = nullptr;
};

// Writes a width x height picture to path. fillRow(y, row) fills row y (top first) as the
// file stores it: Mono eight pixels a byte, the leftmost in the highest bit, 0 black; Grey one
// byte a pixel; Grey4 four pixels a byte, the leftmost in the
// highest two bits (values 0 to 3 standing for greys[0] to greys[3]); Rgb three bytes a pixel. The
// file is replaced only when it was written whole; a failure raises with the path. With an
// encoder, its compressor is used (and kept in it for the next picture).
void WritePng(const std::string& path, int width, int height, PngColour colour,
              const std::function<void(int y, std::uint8_t* row)>& fillRow,
              const PngGreys& greys = {0x00, 0x55, 0xAA, 0xFF}, PngEncoder* encoder = nullptr);

// The same into the file NAME of the open folder: written to NAME.part, made new and never
// through a link, which then takes NAME's place.
void WritePng(const OpenFolder& folder, const std::string& name, int width, int height,
              PngColour colour, const std::function<void(int y, std::uint8_t* row)>& fillRow,
              const PngGreys& greys = {0x00, 0x55, 0xAA, 0xFF}, PngEncoder* encoder = nullptr);

}  // namespace quern
