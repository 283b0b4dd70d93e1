#pragma once
// Numbers and texts. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"

namespace tessel {

// The number of 1-bits, 0 to 32.
int CountBits(uint32_t value) noexcept;

template <class T>
bool InRange(T value, T low, T high) {
  return !(value < low) && !(high < value);
}

template <class T>
T EnsureRange(T value, T low, T high) {
  return value < low ? low : (high < value ? high : value);
}

template <class T>
T Min(T a, T b) {
  return b < a ? b : a;
}

// A random integer Low ... High inclusive from the process-wide generator.
int64_t RandomRange(int64_t low, int64_t high);

// The byte at 1-based Index; std::out_of_range outside the text.
char CharAt(const std::string& text, int index);
void SetCharAt(std::string& text, int index, char c);

// Appends the code point as UTF-8 (one to four bytes).
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one UTF-8 sequence at text[pos] and moves pos past it; none (pos
// unmoved) for a malformed, overlong or surrogate one.
std::optional<uint32_t> DecodeUtf8(std::string_view text, std::size_t& pos);
bool IsValidUtf8(std::string_view text);

// Text with every character removed that is not in Set; characters above 255
// are never in a set.
std::string KeepChars(const std::string& text, const std::string& set);

// Size as "512 bytes", or with Decimals decimals (the locale's separator) and
// a unit letter: "1.50 Kb" for Base 1024, "1.50 KB" for Base 1000. Any other
// Base raises std::invalid_argument.
std::string SizeText(int decimals, int base, int64_t size);

// "15 Jan 2023"; empty for no date (below 1, not a number, or past the year 9999). The month is
// the locale's short name with its first letter upper-cased, English when the
// locale has none.
std::string DateText(TDateTime d);

// "14:05", with ":09" when Seconds is set or the seconds are not 0; empty for
// not a number or an infinity. Only the time of day counts.
std::string TimeText(TDateTime t, bool seconds = false);

// DateText of the date part, then TimeText of the time when AlwaysTime is set or
// there is one: "15 Jan 2023 14:05:09".
std::string DateTimeText(TDateTime dt, bool alwaysTime = false, bool seconds = false);

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// "{01234567-89AB-CDEF-0123-456789ABCDEF}".
std::string GUIDText(const TGUID& g);

// Reads the form GUIDText writes (hex digits in either case); false when the
// text is something else.
bool TryTextToGUID(const std::string& text, TGUID& g);

// A decimal number in which "." and "," both count as the decimal separator;
// false (and Value untouched) when Text is no number.
bool TextToFloat(const std::string& text, double& value);

// Text is an entry of List; letter case counts only when CaseSensitive.
bool ListContains(const std::vector<std::string>& list, const std::string& text, bool caseSensitive = false);

// The computer's host name; the user's login name (empty when unknown); a
// millisecond count that only goes up.
std::string ComputerName();
std::string UserName();
uint64_t TickCount();

}  // namespace tessel
