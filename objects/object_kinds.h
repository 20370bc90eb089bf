// The table of object kinds: which class loads an object section, by the first bytes of the
// section's name.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "objects/label_object.h"

namespace quern {

struct ObjectKind {
    std::string_view prefix;  // case-sensitive
    std::unique_ptr<LabelObject> (*make)();
    std::string_view description;  // what a user calls it, in English: "QR Code", "line"
    bool printsValue;              // prints a value of the record (a text or a symbol)
    PositionAdds positionAdds;     // what its commands add to the object's H and V
};

std::span<const ObjectKind> ObjectKinds();

// A new object of the kind whose prefix is the longest that starts the name, with its kind's
// position rule; null when no prefix does (the section is not an object).
std::unique_ptr<LabelObject> MakeObjectForSection(std::string_view name);
// The kind whose prefix is the longest that starts the name; null when none does.
const ObjectKind* KindOfSection(std::string_view name);

}  // namespace quern
