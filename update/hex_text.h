#pragma once
// Bytes written as hex digits, as keys are given in the build configuration.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The bytes of pairs of hex digits (either case, nothing between them);
// nullopt for an odd count or any other character.
std::optional<std::vector<uint8_t>> BytesFromHex(std::string_view hex);

// Two lower-case hex digits per byte.
std::string HexFromBytes(std::span<const uint8_t> bytes);

}  // namespace tessel
