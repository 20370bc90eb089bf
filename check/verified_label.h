// The check of a label with its symbols verified: each symbol's verification kept with the
// label's check, and each parameter below its limit one more finding, its code the
// parameter's name (unless the check already found the same of that symbol).
#pragma once

#include <span>

#include "check/label_check.h"
#include "check/verification.h"

namespace quern {

void AddVerification(LabelCheck& check, const PreviewCanvas& canvas,
                     std::span<const DrawnObject> objects, const VerifyOptions& options,
                     VerificationCache* cache = nullptr);

}  // namespace quern
