// The mask pattern of a QR Code, chosen by the penalty rules libzint applies, a row a machine
// word at a time. libzint tries its eight patterns on module-sized bytes, which costs ten times
// what coding the symbol does; here libzint codes the symbol with the first pattern and the
// other seven are worked out from it, each scored with whole rows and columns at once.
#pragma once

#include <cstdint>
#include <vector>

namespace quern {

// The largest symbol (in modules a side) ChooseQrMask works on: one machine word a row
// (versions 1 to 11).
inline constexpr int kQrMaskMaxSize = 64;

// ROWS is a QR Code as libzint codes it with the first mask pattern: a row a word, bit x the
// module of column x, 1 dark. Replaces it with the symbol under the pattern libzint would
// have chosen itself (the lowest penalty, the first of equals), format information included.
// False, ROWS untouched, when the symbol is not one this knows: a size that is not a QR
// Code's of version 1 to 11, or format information that does not name the first pattern.
bool ChooseQrMask(std::vector<std::uint64_t>& rows);

}  // namespace quern
