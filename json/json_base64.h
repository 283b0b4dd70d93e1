#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

std::string EncodeBase64(std::span<const uint8_t> data);

// Nothing when Text is no padded Base64 of the standard alphabet.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace tessel
