#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "screen/display_modes.h"
#include "screen/popcount.h"
#include "screen/screen_slot.h"

namespace tessel {

namespace {

constexpr uint32_t ScreenBits = 55296;  // 6912 bytes x 8
constexpr uint32_t SetBitMicros = 978;  // a set bit is two 489 us half-waves longer on tape
constexpr uint32_t ClearBitMicros = 489;

// "%.2f" without its trailing zeros and then without a bare separator: 50, 12.5, 22.33.
// std::to_chars never looks at the C locale, which the GUI toolkit switches to
// the user's; the separator is the caller's choice.
std::string Percentage(uint64_t setBits, char decimalSeparator) {
  const double p = double(setBits) / ScreenBits * 100;
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), p, std::chars_format::fixed, 2);
  std::string text(buffer.data(), result.ptr);
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return text;
  text[dot] = decimalSeparator;
  while (text.back() == '0') text.pop_back();
  if (text.size() == dot + 1) text.pop_back();
  return text;
}

std::string LoadingTime(uint64_t setBits) {
  const uint32_t ms = LoadingTimeMicros(setBits) / 1000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2u:%.2u.%.3u", ms / 1000 / 60, ms / 1000 % 60, ms % 1000);
  return buffer;
}

}  // namespace

TESSEL_POPCNT_CLONES uint64_t CountOneBits(std::span<const uint8_t> data) noexcept {
  uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, data.data() + i, sizeof word);
    count += uint64_t(std::popcount(word));
  }
  for (; i < data.size(); ++i) count += uint64_t(std::popcount(data[i]));
  return count;
}

// The time deliberately wraps in 32 bits: for more set bits than a screen
// holds, (55296 - n) wraps and the product wraps back, giving n's real time.
uint32_t LoadingTimeMicros(uint64_t setBits) {
  const uint32_t n = uint32_t(setBits);
  return n * SetBitMicros + (ScreenBits - n) * ClearBitMicros;
}

uint64_t CountOneBits(const TScreen& slot) { return CountOneBits(slot.Data); }

std::string BitCountLine(uint64_t setBits, char decimalSeparator) {
  return std::to_string(setBits) + " 1-bits (" + Percentage(setBits, decimalSeparator) +
         "%) = " + LoadingTime(setBits) + " loading time";
}

}  // namespace tessel
