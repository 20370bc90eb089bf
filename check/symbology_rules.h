// What each symbology's own standard asks of its geometry, beyond the quiet zones of the
// symbology table (commands/symbologies.h): the range of the wide:narrow ratio of the two-width
// symbologies. One row a two-width symbology; the one-width symbologies have no row.
#pragma once

#include "commands/symbologies.h"

namespace quern {

struct SymbologyRule {
    Symbology symbology;
    // The wide:narrow ratio allowed, and the least ratio when the narrow element is under
    // `smallXMm` millimetres.
    double ratioMin, ratioMax, ratioMinSmallX, smallXMm;
};

// Code 39: ISO/IEC 16388 (2.0-3.0; at least 2.2 when X is under 0.50 mm). Interleaved 2 of 5:
// ISO/IEC 16390 (the same figures). Codabar: EN 798 (2.0-3.0; at least 2.25 under 0.50 mm).
// Industrial 2 of 5, Matrix 2 of 5 and MSI have no ISO standard; the range the industry uses
// for them is 2.0-3.0.
// clang-format off
inline constexpr SymbologyRule kSymbologyRules[] = {
    // symbology                   ratio min  max  min under X  X mm
    {Symbology::kCode39,           2.0,       3.0, 2.2,         0.50},
    {Symbology::kInterleaved2Of5,  2.0,       3.0, 2.2,         0.50},
    {Symbology::kCodabar,          2.0,       3.0, 2.25,        0.50},
    {Symbology::kIndustrial2Of5,   2.0,       3.0, 2.0,         0},
    {Symbology::kMatrix2Of5,       2.0,       3.0, 2.0,         0},
    {Symbology::kMsi,              2.0,       3.0, 2.0,         0},
};
// clang-format on

constexpr const SymbologyRule* RuleOf(Symbology symbology) {
    for (const SymbologyRule& r : kSymbologyRules) {
        if (r.symbology == symbology)
            return &r;
    }
    return nullptr;
}

}  // namespace quern
