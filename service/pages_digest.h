// SHA-256 and Base64, for the pages' Content-Security-Policy: a browser runs an inline script
// or style only when the policy names the digest of its text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quern {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);
// Base64 with padding (RFC 4648's standard alphabet).
std::string Base64(std::string_view bytes);
// "'sha256-...'": the source expression that allows a script or style of this text.
std::string CspDigest(std::string_view text);

}  // namespace quern
