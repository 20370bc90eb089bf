/*
 * Stores the verifications of a label's symbols in its check, then appends failing parameters as
 * findings, tying finding to symbol by stream offset.
 */
#include "check/verified_label.h"

#include <algorithm>

namespace quern {

void AddVerification(LabelCheck& check, const PreviewCanvas& canvas,
                     std::span<const DrawnObject> objects, const VerifyOptions& options,
                     VerificationCache* cache) {
    // Replaces verifications from an earlier call, whereas the findings already in the check stay
    // and are added to.
    check.verifications = VerifyLabel(canvas, objects, options, cache);
    // Searches the findings as they stand at each call, so one appended below also stops a later
    // repeat with the same offset and code.
    auto found = [&](const SymbolVerification& v, std::string_view code) {
        return std::ranges::any_of(check.findings, [&](const LabelFinding& f) {
            return f.offset == v.offset && f.code == code;
        });
    };
    for (const SymbolVerification& v : check.verifications) {
        // A symbol cut off, or printing other data than its value, is that finding alone.
        if (found(v, finding::kEdge) || found(v, finding::kGs1) || found(v, finding::kCheckDigit))
            continue;
        for (const VerifiedParameter& p : v.parameters) {
            if (!p.fails)
                continue;
            const bool known = found(v, p.name);
            if (!known)
                check.findings.push_back({p.name, v.kind, p.message, v.box, v.offset});
        }
    }
}

}  // namespace quern
