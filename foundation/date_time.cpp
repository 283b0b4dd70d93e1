#include "foundation/date_time.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tessel {

namespace {

// Day numbers of the proleptic Gregorian calendar counted from 1970-01-01
// (H. Hinnant's days_from_civil / civil_from_days).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(int64_t(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Whole day number and milliseconds into the day; the fraction of a negative
// date-time counts forwards from its day, as the whole part counts backwards.
void SplitDateTime(TDateTime value, int64_t& day, int64_t& ms) {
  day = int64_t(std::trunc(value));
  ms = int64_t(std::llround(std::fabs(value - double(day)) * MSecsPerDay));
  if (ms >= int64_t(MSecsPerDay)) {
    ms -= int64_t(MSecsPerDay);
    day += 1;
  }
}

TDateTime JoinDateTime(int64_t day, int64_t ms) {
  const double fraction = double(ms) / MSecsPerDay;
  return day < 0 ? double(day) - fraction : double(day) + fraction;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    throw std::invalid_argument("Invalid argument to date encode");
  return double(DaysFromCivil(year, unsigned(month), unsigned(day)) + UnixDateDelta);
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || milliSecond < 0 ||
      milliSecond > 999)
    throw std::invalid_argument("Invalid argument to time encode");
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + milliSecond) / MSecsPerDay;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const double date = EncodeDate(p.Year, p.Month, p.Day);
  const double time = EncodeTime(p.Hour, p.Minute, p.Second, p.MilliSecond);
  return date < 0 ? date - time : date + time;
}

bool IsValidDateTime(TDateTime value) { return std::isfinite(value) && value > MinDateTime - 1 && value < MaxDateTime; }

TDateTimeParts DecodeDateTime(TDateTime value) {
  if (!IsValidDateTime(value)) throw std::invalid_argument("Invalid date-time");
  int64_t day = 0, ms = 0;
  SplitDateTime(value, day, ms);
  TDateTimeParts p;
  CivilFromDays(day - UnixDateDelta, p.Year, p.Month, p.Day);
  p.MilliSecond = int(ms % 1000);
  p.Second = int(ms / 1000 % 60);
  p.Minute = int(ms / 60000 % 60);
  p.Hour = int(ms / 3600000);
  return p;
}

TDateTime UnixToLocalDateTime(std::time_t seconds, int64_t nanoseconds) {
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  const int64_t day = DaysFromCivil(local.tm_year + 1900LL, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
  const int64_t ms =
      ((local.tm_hour * 60LL + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 + nanoseconds / 1000000;
  return JoinDateTime(day + UnixDateDelta, ms);
}

bool SameFileTime(TDateTime a, TDateTime b) {
  // Whole milliseconds: a day count near 45000 carries only about a
  // microsecond of precision, so an exact 2 ms difference may come out a hair above.
  if (!IsValidDateTime(a) || !IsValidDateTime(b)) return a == b;
  if (std::llround(std::fabs(a - b) * MSecsPerDay) <= 2) return true;
  auto normal = [](TDateTime value) {
    int64_t day = 0, ms = 0;
    SplitDateTime(value, day, ms);
    ms -= ms % 1000;
    if (ms % 3600000 == 0 && ms / 3600000 == 1) ms = 0;
    if (ms % 3600000 == 0 && ms / 3600000 == 23) {
      ms = 0;
      day += 1;
    }
    return std::pair(day, ms);
  };
  return normal(a) == normal(b);
}

void PinLocalTimeZone() {
  if (std::getenv("TZ") == nullptr && ::access("/etc/localtime", R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace tessel
