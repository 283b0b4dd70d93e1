#include "json/json_numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "json/json_errors.h"

namespace tessel {

bool TryTextToInt64(std::string_view text, int64_t& value) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return false;
  }
  if (text.empty()) return false;
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

int64_t NumberTextToInt64(std::string_view text) {
  int64_t value = 0;
  if (!TryTextToInt64(text, value)) throw EJSONConvertError(QuotedForMessage(text) + " is not a valid integer value");
  return value;
}

bool TryNumberTextToDouble(std::string_view text, double& value) {
  double parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string FloatToJSONText(double value) {
  if (!std::isfinite(value)) throw EJSONConvertError("JSON has no number for " + std::to_string(value));
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

std::string QuotedForMessage(std::string_view text) {
  constexpr size_t Longest = 40;
  if (text.size() <= Longest) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, Longest)) + "...' (" + std::to_string(text.size()) + " characters)";
}

}  // namespace tessel
