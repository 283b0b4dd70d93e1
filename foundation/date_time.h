#pragma once
// Date-times as the program stores them: a double counting days since
// 30 December 1899 00:00, the fraction being the time of day, normally local
// time; 0 means no date. Before that day the whole part counts days backwards
// while the fraction still counts forwards: -1.25 is 29 December 1899 06:00.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace tessel {

using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr int UnixDateDelta = 25569;  // 1970-01-01 as a day count

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
  friend bool operator==(const TDateTimeParts&, const TDateTimeParts&) = default;
};

// The parts are not range-checked beyond what the calendar needs: a month of
// 13 or a day of 0 raise std::invalid_argument.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(const TDateTimeParts& parts);

// The date-times that have a calendar date: years 1 to 9999.
inline constexpr double MinDateTime = -693593;  // 0001-01-01
inline constexpr double MaxDateTime = 2958466;  // 10000-01-01, excluded
bool IsValidDateTime(TDateTime value);

// Rounds to the millisecond; a time that rounds up to midnight rolls over into
// the next day. A value outside the years 1 to 9999 (or not a number) raises
// std::invalid_argument.
TDateTimeParts DecodeDateTime(TDateTime value);

// Seconds since 1970 (UTC) to local date-time and back through the time zone
// rules of the process (TZ).
TDateTime UnixToLocalDateTime(std::time_t seconds, int64_t nanoseconds = 0);

// Equal within 2 ms, or equal after dropping the milliseconds and treating
// 01:00:00 as 00:00:00 and 23:00:00 as 00:00:00 of the next day, so that two
// stamps that differ only by a daylight-saving hour around midnight match.
bool SameFileTime(TDateTime a, TDateTime b);

// Names the system's time zone in TZ when TZ is unset, so that the C library
// reads it once: unset, every local-time conversion checks /etc/localtime
// again with a stat, and libzip converts each entry's time as it opens an
// archive (10,000 stats for 10,000 entries). The zone stays the same one.
// Call at the start of main, before any thread.
void PinLocalTimeZone();

}  // namespace tessel
