#include "json/json_dates.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "json/json_errors.h"
#include "json/json_numbers.h"

namespace tessel {

namespace {

constexpr int64_t SecondsPerDay = 86400;
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC.
constexpr int64_t FirstUnixSecond = -62135596800;
constexpr int64_t LastUnixSecond = 253402300799;
constexpr std::string_view MinusSign = "\xE2\x88\x92";  // U+2212

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits only, no sign or space.
bool ReadUnsigned(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (!IsDigit(c)) return false;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return true;
}

bool TryEncode(const TDateTimeParts& parts, TDateTime& value) {
  try {
    value = EncodeDateTime(parts);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  return true;
}

void TrimLeft(std::string_view& text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
}

// Reads an ISO 8601 text front to back.
class TCursor {
 public:
  explicit TCursor(std::string_view text) : vText(text) {}
  bool AtEnd() const { return vPos == vText.size(); }
  bool NextIsDigit() const { return vPos < vText.size() && IsDigit(vText[vPos]); }
  bool Take(char c) {
    if (vPos >= vText.size() || vText[vPos] != c) return false;
    ++vPos;
    return true;
  }
  bool Take(std::string_view s) {
    if (vText.substr(vPos, s.size()) != s) return false;
    vPos += s.size();
    return true;
  }
  bool Digits(size_t count, int& value) {
    if (vText.size() - vPos < count || !ReadUnsigned(vText.substr(vPos, count), value)) return false;
    vPos += count;
    return true;
  }
  // A fraction of a second after "." or ",": its first three digits.
  bool Milliseconds(int& ms) {
    if (!NextIsDigit()) return false;
    ms = 0;
    for (int scale = 100; NextIsDigit(); scale /= 10) ms += (vText[vPos++] - '0') * scale;
    return true;
  }

 private:
  std::string_view vText;
  size_t vPos = 0;
};

bool ReadISODate(TCursor& c, TDateTimeParts& p) {
  if (!c.Digits(4, p.Year)) return false;
  const bool extended = c.Take('-');
  return c.Digits(2, p.Month) && (!extended || c.Take('-')) && c.Digits(2, p.Day);
}

// hh, hh:mm, hh:mm:ss or hhmm, hhmmss, the seconds with an optional fraction.
bool ReadISOTime(TCursor& c, TDateTimeParts& p) {
  if (!c.Digits(2, p.Hour)) return false;
  const bool extended = c.Take(':');
  if (!extended && !c.NextIsDigit()) return true;
  if (!c.Digits(2, p.Minute)) return false;
  if (extended ? !c.Take(':') : !c.NextIsDigit()) return true;
  if (!c.Digits(2, p.Second)) return false;
  if (c.Take('.') || c.Take(',')) return c.Milliseconds(p.MilliSecond);
  return true;
}

// Z, or a sign and hh, hh:mm or hhmm; seconds east of UTC.
bool ReadISOZone(TCursor& c, int64_t& offset) {
  if (c.Take('Z') || c.Take('z')) {
    offset = 0;
    return true;
  }
  int sign = 0;
  if (c.Take('+'))
    sign = 1;
  else if (c.Take('-') || c.Take(MinusSign))
    sign = -1;
  int hours = 0, minutes = 0;
  if (sign == 0 || !c.Digits(2, hours)) return false;
  const bool extended = c.Take(':');
  if ((extended || c.NextIsDigit()) && !c.Digits(2, minutes)) return false;
  if (hours > 23 || minutes > 59) return false;
  offset = sign * (hours * 3600 + minutes * 60);
  return true;
}

bool ZonedToLocal(const TDateTimeParts& p, int64_t offset, TDateTime& value) {
  TDateTime wall = 0;
  if (!TryEncode({p.Year, p.Month, p.Day, 0, 0, 0, 0}, wall)) return false;
  const int64_t seconds = (int64_t(wall) - UnixDateDelta) * SecondsPerDay + (p.Hour * 60 + p.Minute) * 60 + p.Second;
  const int64_t instant = seconds - offset;
  if (instant < FirstUnixSecond || instant > LastUnixSecond) return false;
  value = UnixToLocalDateTime(std::time_t(instant), int64_t(p.MilliSecond) * 1000000);
  return IsValidDateTime(value);
}

int MonthFromName(std::string_view name) {
  static constexpr std::array<std::string_view, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (size_t i = 0; i < Months.size(); ++i)
    if (StartsWithIgnoringCase(name, Months[i])) return int(i) + 1;
  return 0;
}

// Cuts off the text before the first of Delimiters and the delimiter; false
// when no delimiter follows.
bool TakeUntil(std::string_view& text, std::string_view delimiters, std::string_view& part) {
  const size_t end = text.find_first_of(delimiters);
  if (end == std::string_view::npos) return false;
  part = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

// "[Weekday] Day[.] Month Year[,] hh:mm:ss".
bool TryWeekdayTextToDateTime(std::string_view s, TDateTime& value) {
  static constexpr std::array<std::string_view, 7> Weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (const std::string_view day : Weekdays)
    if (StartsWithIgnoringCase(s, day)) {
      s.remove_prefix(3);
      TrimLeft(s);
      break;
    }
  TDateTimeParts p;
  std::string_view day, month, year, hours, minutes;
  if (!TakeUntil(s, ". ", day) || !ReadUnsigned(day, p.Day)) return false;
  TrimLeft(s);
  if (!TakeUntil(s, " ", month) || (p.Month = MonthFromName(month)) == 0) return false;
  if (!TakeUntil(s, ", ", year) || !ReadUnsigned(year, p.Year)) return false;
  TrimLeft(s);
  if (!TakeUntil(s, ":", hours) || !TakeUntil(s, ":", minutes)) return false;
  if (!ReadUnsigned(hours, p.Hour) || !ReadUnsigned(minutes, p.Minute) || !ReadUnsigned(s, p.Second)) return false;
  return TryEncode(p, value);
}

}  // namespace

bool TryUnixToLocalDateTime(int64_t seconds, TDateTime& value) {
  if (seconds < FirstUnixSecond || seconds > LastUnixSecond) return false;
  const TDateTime local = UnixToLocalDateTime(std::time_t(seconds));
  if (!IsValidDateTime(local)) return false;
  value = local;
  return true;
}

bool TryISO8601ToDateTime(std::string_view text, TDateTime& value) {
  TCursor c(text);
  TDateTimeParts p;
  if (!ReadISODate(c, p)) return false;
  if (c.AtEnd()) return TryEncode(p, value);
  if (!(c.Take('T') || c.Take('t') || c.Take(' ')) || !ReadISOTime(c, p)) return false;
  if (c.AtEnd()) return TryEncode(p, value);
  int64_t offset = 0;
  if (!ReadISOZone(c, offset) || !c.AtEnd()) return false;
  TDateTime check = 0;
  return TryEncode(p, check) && ZonedToLocal(p, offset, value);
}

bool TryTextToDateTime(std::string_view text, TDateTime& value) {
  const auto allDigits = [&] {
    for (const char c : text)
      if (!IsDigit(c)) return false;
    return true;
  };
  if (text.size() == 8 && allDigits()) {
    TDateTimeParts p;
    ReadUnsigned(text.substr(0, 4), p.Year);
    ReadUnsigned(text.substr(4, 2), p.Month);
    ReadUnsigned(text.substr(6, 2), p.Day);
    return TryEncode(p, value);
  }
  if (int64_t seconds = 0; TryTextToInt64(text, seconds)) return TryUnixToLocalDateTime(seconds, value);
  TDateTimeParts p;  // 1899-12-30, day 0, for the times of day
  if (text.size() == 5 && text[2] == ':')
    return ReadUnsigned(text.substr(0, 2), p.Hour) && ReadUnsigned(text.substr(3, 2), p.Minute) && TryEncode(p, value);
  if (text.size() == 8 && text[2] == ':' && text[5] == ':')
    return ReadUnsigned(text.substr(0, 2), p.Hour) && ReadUnsigned(text.substr(3, 2), p.Minute) &&
           ReadUnsigned(text.substr(6, 2), p.Second) && TryEncode(p, value);
  return TryISO8601ToDateTime(text, value);
}

TDateTime LooseTextToDateTime(std::string_view text) {
  TDateTime value = 0;
  if (TryISO8601ToDateTime(text, value) || TryWeekdayTextToDateTime(text, value)) return value;
  return 0;
}

bool TryNumberToDateTime(double number, TDateTime& value) {
  const double seconds = std::nearbyint(number);
  if (!(std::fabs(seconds) < 9e18)) return false;
  return TryUnixToLocalDateTime(int64_t(seconds), value);
}

std::string DateTimeToISO8601(TDateTime value, const TTimeZone& zone) {
  TDateTimeParts p;
  try {
    p = DecodeDateTime(value);
  } catch (const std::invalid_argument&) {
    throw EJSONConvertError("Date-time " + std::to_string(value) + " has no calendar date");
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
  const int64_t minutes = zone.UtcOffsetSeconds(value) / 60;
  if (minutes == 0) return std::string(text) + "Z";
  char offset[16];
  std::snprintf(offset, sizeof offset, "%02d:%02d", int(std::llabs(minutes) / 60), int(std::llabs(minutes) % 60));
  return std::string(text) + (minutes < 0 ? std::string(MinusSign) : "+") + offset;
}

}  // namespace tessel
