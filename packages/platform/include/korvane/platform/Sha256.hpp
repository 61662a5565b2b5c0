#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Throws std::runtime_error only when the crypto library itself fails.
Sha256Digest sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace korvane::platform
