/*
 * Numbers format names in order of registration and keeps one byte string per format number, the
 * two maps being independent: Clear drops data but no registration.
 */
#include "platform/clipboard_store.h"

namespace quern {

std::uint32_t ClipboardStore::RegisterFormat(std::string_view name) {
    if (const auto found = formats_.find(name); found != formats_.end())
        return found->second;
    // Names are never removed, so the map's size is the next free offset: 0xC000, then 0xC001.
    const auto format = kFirstRegisteredFormat + static_cast<std::uint32_t>(formats_.size());
    formats_.emplace(std::string(name), format);
    return format;
}

void ClipboardStore::SetData(std::uint32_t format, std::string_view bytes) {
    data_[format] = std::string(bytes);
}

const std::string* ClipboardStore::GetData(std::uint32_t format) const {
    const auto found = data_.find(format);
    return found == data_.end() ? nullptr : &found->second;
}

}  // namespace quern
