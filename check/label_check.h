// Checks one drawn label for what would print wrong: objects cut off at the label's edges,
// ink in a symbol's quiet zone or over it, symbols that do not read back as their data
// (decoded with zxing-cpp from the label's own picture) and EAN/UPC check digits that are
// wrong. (A GS1-128 value that failed its check is told where it is composed.)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check/verification.h"
#include "interpreter/canvas.h"
#include "interpreter/drawn_object.h"

namespace quern {

// Stable codes of the kinds of finding, as they appear in the findings and the report.
namespace finding {
inline constexpr const char* kEdge = "edge";
inline constexpr const char* kQuietZone = "quiet-zone";
inline constexpr const char* kDecode = "decode";
inline constexpr const char* kGs1 = "gs1";  // told by the build (the composer knows)
inline constexpr const char* kCheckDigit = "check-digit";
inline constexpr const char* kEmpty = "empty";
inline constexpr const char* kOverflow = "overflow";
// Found while the label is built, from what its objects' composers know.
inline constexpr const char* kPlaceholder = "placeholder";
inline constexpr const char* kMissingFile = "missing-file";
inline constexpr const char* kGlyph = "glyph";
inline constexpr const char* kCodePage = "codepage";
inline constexpr const char* kFields = "fields";
inline constexpr const char* kQuantity = "quantity";
}  // namespace finding

struct LabelFinding {
    std::string code;          // one of finding::k...
    std::string kind;          // the object's kind, e.g. "Code 128"
    std::string message;       // what is wrong, for the user to act on
    DotRect box;               // the object on the label, in dots
    std::uint64_t offset = 0;  // of the object's command in the stream
};

struct LabelCheck {
    std::vector<LabelFinding> findings;
    int symbolsDecoded = 0;     // symbols read back (whatever they read)
    int symbolsNotChecked = 0;  // symbols of a type the decoder cannot read
    // With verification (check/verified_label.h): one a drawn symbol.
    std::vector<SymbolVerification> verifications;
};

// The label's area on the picture: columns from `labelLeft` to the picture's right edge, and
// no further than `printWidth` columns when that is above 0 (the widest line the printer
// prints).
// With a cache, a symbol read from the same picture before is not decoded again.
class DecodeCache;
LabelCheck CheckLabel(const PreviewCanvas& canvas, int labelLeft,
                      std::span<const DrawnObject> objects, int printWidth = 0,
                      DecodeCache* decoded = nullptr);

// Whether the decoder can read the symbology.
bool Decodable(Symbology symbology);

}  // namespace quern
