#include "foundation/text_funcs.h"

#include <bit>
#include <bitset>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace tessel {

namespace {

std::mutex& GeneratorLock() {
  static std::mutex lock;
  return lock;
}

std::mt19937_64& Generator() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// One code point of UTF-8 Text at Pos, advancing Pos; a byte that starts no
// valid sequence stands for itself, as Latin-1 would read it.
char32_t NextCodePoint(const std::string& text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  const size_t extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 0;
  if (lead < 0x80 || extra == 0 || pos + extra >= text.size()) {
    ++pos;
    return lead;
  }
  char32_t cp = lead & (0x3F >> extra);
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return lead;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

void CheckIndex(const std::string& text, int index) {
  if (index < 1 || size_t(index) > text.size()) throw std::out_of_range("Character index out of range");
}

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// The locale's abbreviated month name (LC_TIME), its first letter upper-cased;
// the English name where the locale gives none.
std::string ShortMonthName(int month) {
  static constexpr const char* english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  tm.tm_year = 100;
  char buffer[64];
  const size_t n = std::strftime(buffer, sizeof buffer, "%b", &tm);
  if (n == 0) return english[month - 1];
  std::mbstate_t state{};
  wchar_t first = 0;
  const size_t len = std::mbrtowc(&first, buffer, n, &state);
  if (len == 0 || len > n) return std::string(buffer, n);
  const wchar_t upper = wchar_t(std::towupper(wint_t(first)));
  char encoded[MB_LEN_MAX];
  std::mbstate_t outState{};
  const size_t outLen = std::wcrtomb(encoded, upper, &outState);
  if (outLen == size_t(-1)) return std::string(buffer, n);
  return std::string(encoded, outLen) + std::string(buffer + len, n - len);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<uint32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto lead = uint8_t(text[pos]);
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || pos + std::size_t(extra) >= text.size()) return std::nullopt;
  uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    auto b = uint8_t(text[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (b & 0x3F);
  }
  static constexpr uint32_t MinCode[] = {0, 0x80, 0x800, 0x10000};
  if (code < MinCode[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  pos += std::size_t(extra) + 1;
  return code;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // Eight ASCII bytes at a time: names and paths are mostly ASCII.
    uint64_t word = 0;
    if (text.size() - pos >= 8 && (std::memcpy(&word, text.data() + pos, 8), (word & 0x8080808080808080u) == 0)) {
      pos += 8;
      continue;
    }
    if (uint8_t(text[pos]) < 0x80)
      ++pos;
    else if (!DecodeUtf8(text, pos))
      return false;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The baseline x86-64 has no POPCNT, so std::popcount alone calls a library
// routine; a second copy built for POPCNT is chosen at load time where the
// processor has it (never a build-wide -mpopcnt, which older processors
// could not run).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("popcnt", "default")))
#endif
int CountBits(uint32_t value) noexcept {
  return std::popcount(value);
}

int64_t RandomRange(int64_t low, int64_t high) {
  if (high < low) std::swap(low, high);
  std::uniform_int_distribution<int64_t> range(low, high);
  std::lock_guard guard(GeneratorLock());
  return range(Generator());
}

char CharAt(const std::string& text, int index) {
  CheckIndex(text, index);
  return text[size_t(index) - 1];
}

void SetCharAt(std::string& text, int index, char c) {
  CheckIndex(text, index);
  text[size_t(index) - 1] = c;
}

std::string KeepChars(const std::string& text, const std::string& set) {
  std::bitset<256> allowed;
  for (size_t pos = 0; pos < set.size();) {
    const char32_t cp = NextCodePoint(set, pos);
    if (cp < 256) allowed.set(cp);
  }
  std::string result;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextCodePoint(text, pos);
    if (cp < 256 && allowed.test(cp)) AppendUtf8(result, cp);
  }
  return result;
}

std::string SizeText(int decimals, int base, int64_t size) {
  if (base != 1024 && base != 1000) throw std::invalid_argument("SizeText: base must be 1024 or 1000");
  // Base 1000 still divides by 1024 and only changes the letter: stored texts
  // and the program's own use (Base 1024) rely on these figures.
  double v = double(size);
  int i = 0;
  while (i < 6 && v >= 1024) {
    v /= 1024;
    ++i;
  }
  if (i == 0) return std::to_string(size) + " bytes";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals < 0 ? 0 : decimals, v);
  return std::string(buffer) + ' ' + " KMGTPE"[i] + (base == 1024 ? 'b' : 'B');
}

std::string DateText(TDateTime d) {
  if (std::isnan(d) || d < 1 || !IsValidDateTime(d)) return {};
  const TDateTimeParts p = DecodeDateTime(d);
  return TwoDigits(p.Day) + ' ' + ShortMonthName(p.Month) + ' ' + std::to_string(p.Year);
}

std::string TimeText(TDateTime t, bool seconds) {
  if (!std::isfinite(t)) return {};
  int64_t ms = std::llround(std::fabs(t - std::trunc(t)) * MSecsPerDay);
  if (ms >= int64_t(MSecsPerDay)) ms = int64_t(MSecsPerDay) - 1;
  const int second = int(ms / 1000 % 60);
  std::string text = TwoDigits(int(ms / 3600000)) + ':' + TwoDigits(int(ms / 60000 % 60));
  if (seconds || second != 0) text += ':' + TwoDigits(second);
  return text;
}

std::string DateTimeText(TDateTime dt, bool alwaysTime, bool seconds) {
  if (!std::isfinite(dt)) return {};
  const double datePart = std::trunc(dt);
  const double timePart = std::fabs(dt - datePart);
  std::string text = datePart != 0 ? DateText(datePart) : std::string();
  if (alwaysTime || timePart != 0) text += ' ' + TimeText(timePart, seconds);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string GUIDText(const TGUID& g) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.D1),
                unsigned(g.D2), unsigned(g.D3), g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buffer;
}

bool TryTextToGUID(const std::string& text, TGUID& g) {
  static constexpr std::string_view shape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != shape.size()) return false;
  std::string digits;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] != 'X') {
      if (text[i] != shape[i]) return false;
    } else if (HexValue(text[i]) < 0) {
      return false;
    } else {
      digits += text[i];
    }
  }
  auto hex = [&](size_t from, size_t count) {
    uint64_t v = 0;
    for (size_t i = from; i < from + count; ++i) v = v * 16 + uint64_t(HexValue(digits[i]));
    return v;
  };
  TGUID result;
  result.D1 = uint32_t(hex(0, 8));
  result.D2 = uint16_t(hex(8, 4));
  result.D3 = uint16_t(hex(12, 4));
  for (size_t i = 0; i < 8; ++i) result.D4[i] = uint8_t(hex(16 + 2 * i, 2));
  g = result;
  return true;
}

bool TextToFloat(const std::string& text, double& value) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  std::string number = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  for (char& c : number)
    if (c == ',') c = '.';
  std::string_view digits = number;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  // from_chars also reads "inf" and "nan", which are no numbers to a user.
  if (digits.empty() || !((digits[0] >= '0' && digits[0] <= '9') || digits[0] == '.')) return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

bool ListContains(const std::vector<std::string>& list, const std::string& text, bool caseSensitive) {
  for (const std::string& entry : list) {
    if (entry.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < entry.size() && same; ++i)
      same = caseSensitive ? entry[i] == text[i] : LowerAscii(entry[i]) == LowerAscii(text[i]);
    if (same) return true;
  }
  return false;
}

std::string ComputerName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return buffer;
}

std::string UserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  for (const char* variable : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return {};
}

uint64_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

}  // namespace tessel
