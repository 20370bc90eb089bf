// Deflate data of a picture's rows, made for what this program writes: labels and contact
// sheets, flat areas and rows that repeat the row above. Each byte is matched only against the
// pixel before it and the byte above it, and everything is coded with deflate's fixed codes, so
// there is no search and no table to build: about three times faster than a general compressor's
// fastest level on such pictures, and about as small. On photographs it compresses little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quern {

class RowDeflate {
  public:
    // Rows of ROW_BYTES bytes each (a PNG row's filter byte included), PIXEL_BYTES bytes a
    // pixel (1 for pictures of one byte or less a pixel). Starts a new stream; the buffers of
    // an earlier one are kept.
    void Start(std::size_t rowBytes, std::size_t pixelBytes);

    // Where the next row goes: ROW_BYTES bytes the caller fills before asking again. Rows are
    // compressed a batch at a time into the output.
    std::uint8_t* NextRow();

    // Compresses what rows are left and ends the stream.
    void Finish();

    // The compressed bytes made so far; the caller may take them away (clear it) at any time.
    std::string& Output() { return out_; }

  private:
    void CompressBatch();
    void Put(std::uint32_t code, int length) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += length;
        if (count_ >= 32) {
            const char word[4] = {static_cast<char>(bits_), static_cast<char>(bits_ >> 8),
                                  static_cast<char>(bits_ >> 16), static_cast<char>(bits_ >> 24)};
            out_.append(word, 4);
            bits_ >>= 32;
            count_ -= 32;
        }
    }

    std::size_t rowBytes_ = 0;
    std::size_t pixelBytes_ = 1;
    // The matched distances' codes (code and extra bits, and their length); an up distance of
    // zero when rows are longer than deflate's window.
    std::uint32_t upCode_ = 0, runCode_ = 0;
    int upLength_ = 0, runLength_ = 0;
    std::size_t up_ = 0;
    // The row before the batch (once there is one), then the batch's rows.
    std::vector<std::uint8_t> rows_;
    std::size_t start_ = 0;   // where the batch begins in rows_
    std::size_t filled_ = 0;  // how much of rows_ holds rows
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::string out_;
};

}  // namespace quern
