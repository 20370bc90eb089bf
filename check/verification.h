// The verification of a drawn symbol's geometry: what a verifier would grade from a scan,
// worked out from the dots the printer prints. X-dimension against a GS1 application, every
// element measured against its modules, the wide:narrow ratio, decodability, quiet zones and
// bar height; what one dot of growth or shrink does, and what one dead head dot does in the
// way the symbol prints; for two-dimensional symbols module size, axial non-uniformity and the
// modules other objects cover. What only a scan can tell (reflectance, contrast, modulation,
// defects) is listed as not measured.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/gs1_applications.h"
#include "interpreter/canvas.h"
#include "interpreter/drawn_object.h"

namespace quern {

// Names of the parameters; those that can fall below their limit are also the codes of the
// findings they make.
namespace verify {
inline constexpr const char* kXDimension = "x-dimension";
inline constexpr const char* kElementWidths = "element-widths";
inline constexpr const char* kRatio = "ratio";
inline constexpr const char* kDecode = "decode";
inline constexpr const char* kDecodability = "decodability";
inline constexpr const char* kGrowth = "growth";
inline constexpr const char* kDirection = "print-direction";
inline constexpr const char* kDeadDot = "dead-dot";
inline constexpr const char* kQuietZone = "quiet-zone";
inline constexpr const char* kBarHeight = "bar-height";
inline constexpr const char* kModuleSize = "module-size";
inline constexpr const char* kAxialNonUniformity = "axial-non-uniformity";
inline constexpr const char* kGridNonUniformity = "grid-non-uniformity";
inline constexpr const char* kDamage = "damage";
inline constexpr const char* kUnusedErrorCorrection = "unused-error-correction";
}  // namespace verify

struct VerifiedParameter {
    const char* name = "";  // one of verify::k..., or an optical parameter that is not measured
    std::optional<double> value;
    std::string text;     // the value in words where it is not a number ("not measured", ...)
    std::string unit;     // "mm", "dots", "X" (modules), "" for a bare number
    std::string limit;    // what it must be ("≥ 0.495", "2.0-3.0"); empty: no limit applies
    char grade = 0;       // 'A'-'F' where ISO/IEC 15416 or 15415 grades it from geometry; 0: none
    bool fails = false;   // below its limit: also a finding with the parameter's name as code
    std::string message;  // what is wrong, when it fails; else what was found, when worth saying
};

struct SymbolVerification {
    std::string kind;  // the symbol's kind, e.g. "Code 128"
    Symbology symbology = Symbology::kNone;
    DotRect box;
    std::uint64_t offset = 0;  // of the symbol's command in the stream
    char grade = 0;            // the lowest of the parameters' grades; 0 when none is graded
    std::vector<VerifiedParameter> parameters;
};

struct VerifyOptions {
    double dotsPerMm = 8.0;
    Gs1Application application = Gs1Application::kNone;
};

// The verifications of recent symbols: a symbol drawn as one of them was (the same symbol in
// the same place, the same dots about it and the same objects over it) takes its verification
// and is not verified again. One a thread; it keeps at most kVerificationsKept.
class VerificationCache {
  public:
    static constexpr std::size_t kVerificationsKept = 64;
    struct Key {
        std::uint64_t a = 0, b = 0;
        bool operator==(const Key&) const = default;
    };
    const SymbolVerification* Find(const Key& key) const;
    void Keep(const Key& key, const SymbolVerification& v);
    std::int64_t Hits() const { return hits_; }
    void Hit() { ++hits_; }

  private:
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return k.a ^ (k.b << 1); }
    };
    std::unordered_map<Key, SymbolVerification, KeyHash> kept_;
    std::int64_t hits_ = 0;
};

// Verifies every drawn symbol of the label, in the objects' order (symbols that could not be
// drawn aside). Other objects' ink over a two-dimensional symbol counts as damage. With a
// cache, symbols drawn as a recent one was take its verification.
std::vector<SymbolVerification> VerifyLabel(const PreviewCanvas& canvas,
                                            std::span<const DrawnObject> objects,
                                            const VerifyOptions& options,
                                            VerificationCache* cache = nullptr);

// One symbol of the label, objects[index].
SymbolVerification VerifySymbol(const PreviewCanvas& canvas, std::span<const DrawnObject> objects,
                                std::size_t index, const VerifyOptions& options);

// The parameter of that name; null when the record has none.
const VerifiedParameter* ParameterOf(const SymbolVerification& v, std::string_view name);

}  // namespace quern
