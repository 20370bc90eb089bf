/*
 * Looks up rows of the header's constant tables: an application by name, a name by application,
 * and size figures by application and symbology.
 */
#include "check/gs1_applications.h"

#include <algorithm>

namespace quern {

std::optional<Gs1Application> Gs1ApplicationNamed(std::string_view name) {
    const auto* row = std::ranges::find(kGs1ApplicationNames, name, &Gs1ApplicationName::name);
    if (row == std::end(kGs1ApplicationNames))
        return std::nullopt;
    return row->application;
}

std::string_view NameOf(Gs1Application application) {
    const auto* row =
        std::ranges::find(kGs1ApplicationNames, application, &Gs1ApplicationName::application);
    return row != std::end(kGs1ApplicationNames) ? row->name : std::string_view();
}

const Gs1Figures* Gs1FiguresFor(Gs1Application application, Symbology symbology, bool gs1) {
    for (const Gs1Figures& f : kGs1Figures) {
        // A gs1Only row is passed over when gs1 is false, so plain Code 128 gets null.
        if (f.application == application && f.symbology == symbology && (gs1 || !f.gs1Only))
            return &f;
    }
    return nullptr;
}

}  // namespace quern
