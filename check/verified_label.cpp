#include "check/verified_label.h"

#include <algorithm>

namespace quern {

void AddVerification(LabelCheck& check, const PreviewCanvas& canvas,
                     std::span<const DrawnObject> objects, const VerifyOptions& options) {
    check.verifications = VerifyLabel(canvas, objects, options);
    for (const SymbolVerification& v : check.verifications) {
        for (const VerifiedParameter& p : v.parameters) {
            if (!p.fails)
                continue;
            const bool known = std::ranges::any_of(check.findings, [&](const LabelFinding& f) {
                return f.offset == v.offset && f.code == p.name;
            });
            if (!known)
                check.findings.push_back({p.name, v.kind, p.message, v.box, v.offset});
        }
    }
}

}  // namespace quern
