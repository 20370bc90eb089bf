/*
 * Converts degrees to direction codes, reads an object's position from its section, and keeps the
 * layout's objects in an owning, index-checked list.
 */
#include "objects/label_object.h"

#include <algorithm>
#include <cmath>

#include "fields/numtext.h"
#include "objects/section_reader.h"
#include "platform/error.h"

namespace quern {

Rotation Rotation::FromDegrees(std::int32_t degrees) {
    switch (degrees) {
        case 90:
            return Rotation{1};
        case 180:
            return Rotation{2};
        case 270:
            return Rotation{3};
        default:
            // 0 stays 0 and 45 stays 45, which IsTurned rejects, but 2 passes as the half-turn
            // code.
            return Rotation{degrees};
    }
}

void LabelObject::LoadPosition(const SectionReader& section, double defMm) {
    horizontalMm = section.Float("Horizontal", defMm);
    verticalMm = section.Float("Vertical", defMm);
}

std::int32_t ObjectList::Add(std::unique_ptr<LabelObject> object) {
    items_.push_back(std::move(object));
    return Count() - 1;
}

LabelObject& ObjectList::Items(std::int32_t index) const {
    // Checked before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= Count())
        ThrowListIndex(index);
    return *items_[static_cast<std::size_t>(index)];
}

}  // namespace quern
