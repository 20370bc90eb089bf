/*
 * Backs the list that owns the layout's objects and turns quarter-turn angles into short codes.
 */
#include "layout/kirolibs.h"

#include "platform/error.h"

namespace quern {

std::int32_t TKiroObjList::Add(std::unique_ptr<TKiroObject> object) {
    items_.push_back(std::move(object));
    return Count() - 1;
}

TKiroObject& TKiroObjList::Items(std::int32_t index) const {
    // The check must come before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= Count())
        ThrowListIndex(index);
    return *items_[static_cast<std::size_t>(index)];
}

std::int32_t RotationCode(std::int32_t degrees) {
    switch (degrees) {
        case 90:
            return 1;
        case 180:
            return 2;
        case 270:
            return 3;
        default:
            return degrees;
    }
}

}  // namespace quern
