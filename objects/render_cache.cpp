/*
 * Keeps per-object drawing results and one font engine between labels. Entries are keyed by object
 * address, so they hold only for the layout load they were made in.
 */
#include "objects/render_cache.h"

#include "platform/text/fonts.h"

namespace quern {

RenderCache::RenderCache() = default;
RenderCache::~RenderCache() = default;

void RenderCache::UseLayoutLoad(std::uint64_t loadCount) {
    if (loadCount == loadCount_)
        return;
    // A new load may reuse old addresses. References handed out earlier end here; the font engine
    // stays.
    entries_.clear();
    loadCount_ = loadCount;
}

FontEngine& RenderCache::Fonts() {
    if (!fonts_)
        fonts_ = std::make_unique<FontEngine>();
    return *fonts_;
}

RenderCache::Entry& RenderCache::EntryOf(const LabelObject& object) {
    // Creates the entry on first use.
    return entries_[&object];
}

TextDrawing& RenderCache::TextOf(const LabelObject& object) {
    return EntryOf(object).text;
}

GraphicFileCache& RenderCache::ImagesOf(const LabelObject& object) {
    return EntryOf(object).images;
}

int RenderCache::NextPictureNumber(const LabelObject& object) {
    return ++EntryOf(object).picturesWritten;
}

}  // namespace quern
