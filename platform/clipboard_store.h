// The clipboard of a program without a desktop: an in-process store of byte strings by
// format number. Formats are registered by name; the bitmap format is always there and holds
// a BMP file's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quern {

class ClipboardStore {
  public:
    static constexpr std::uint32_t kBitmapFormat = 2;

    // The number of the named format; registering a name again gives the same number.
    std::uint32_t RegisterFormat(std::string_view name);

    // Replaces the data held for the format with a copy of the bytes.
    void SetData(std::uint32_t format, std::string_view bytes);
    // The data held for the format; nullptr when there is none.
    const std::string* GetData(std::uint32_t format) const;
    void Clear() { data_.clear(); }

  private:
    static constexpr std::uint32_t kFirstRegisteredFormat = 0xC000;
    std::map<std::string, std::uint32_t, std::less<>> formats_;
    std::map<std::uint32_t, std::string> data_;
};

}  // namespace quern
