#include "foundation/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "temp_dir_fixture.h"

namespace tessel {
namespace {

TEST(DateTime, KnownDayNumbers) {
  struct TCase {
    int Year, Month, Day;
    double Expected;
  };
  const TCase cases[] = {{1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1970, 1, 1, 25569},
                         {2000, 2, 29, 36585}, {2023, 1, 15, 44941}, {1899, 12, 29, -1}, {1, 1, 1, -693593}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Expected) << c.Year << "-" << c.Month << "-" << c.Day;
    const TDateTimeParts p = DecodeDateTime(c.Expected);
    EXPECT_EQ(p, (TDateTimeParts{c.Year, c.Month, c.Day, 0, 0, 0, 0}));
  }
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::invalid_argument);
  EXPECT_THROW(EncodeDate(2023, 13, 1), std::invalid_argument);
  EXPECT_THROW(EncodeDate(0, 1, 1), std::invalid_argument);
  EXPECT_THROW(EncodeDate(10000, 1, 1), std::invalid_argument);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), std::invalid_argument);
}

TEST(DateTime, PartsRoundTripToTheMillisecond) {
  const TDateTimeParts parts[] = {{2023, 1, 15, 14, 5, 9, 123},
                                  {1999, 12, 31, 23, 59, 59, 999},
                                  {1899, 12, 29, 6, 0, 0, 0},
                                  {2038, 1, 19, 3, 14, 8, 1}};
  for (const auto& p : parts) EXPECT_EQ(DecodeDateTime(EncodeDateTime(p)), p) << p.Year;
  // Before the epoch the fraction still counts forwards from the day.
  EXPECT_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

TEST(DateTime, RoundingUpToMidnightRollsIntoTheNextDay) {
  const double almost = EncodeDate(2023, 12, 31) + (MSecsPerDay - 0.2) / MSecsPerDay;
  EXPECT_EQ(DecodeDateTime(almost), (TDateTimeParts{2024, 1, 1, 0, 0, 0, 0}));
}

TEST(DateTime, ValuesWithoutACalendarDateAreRefused) {
  for (double bad : {1e300, -1e300, MaxDateTime, std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_THROW(DecodeDateTime(bad), std::invalid_argument) << bad;
  EXPECT_EQ(DecodeDateTime(MaxDateTime - 1000 / MSecsPerDay), (TDateTimeParts{9999, 12, 31, 23, 59, 59, 0}));
  EXPECT_EQ(DecodeDateTime(MinDateTime), (TDateTimeParts{1, 1, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(SameFileTime(1e300, 0));
  EXPECT_TRUE(SameFileTime(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()));
}

TEST(DateTime, UnixTimesBecomeLocalTime) {
  test::TTimeZoneGuard zone("UTC0");
  EXPECT_EQ(UnixToLocalDateTime(0), 25569);
  EXPECT_EQ(DecodeDateTime(UnixToLocalDateTime(1673791509, 250000000)), (TDateTimeParts{2023, 1, 15, 14, 5, 9, 250}));
  test::TTimeZoneGuard berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(DecodeDateTime(UnixToLocalDateTime(1673791509)), (TDateTimeParts{2023, 1, 15, 15, 5, 9, 0}));
  EXPECT_EQ(DecodeDateTime(UnixToLocalDateTime(1689429909)), (TDateTimeParts{2023, 7, 15, 16, 5, 9, 0}));
}

TEST(DateTime, SameFileTime) {
  const double day = EncodeDate(2023, 3, 26);
  auto at = [&](double d, int h, int m, int s, int ms) { return d + EncodeTime(h, m, s, ms); };
  struct TCase {
    double A, B;
    bool Expected;
  };
  const TCase cases[] = {
      {at(day, 12, 0, 0, 0), at(day, 12, 0, 0, 2), true},     // within 2 ms
      {at(day, 12, 0, 0, 0), at(day, 12, 0, 0, 900), true},   // milliseconds dropped
      {at(day, 12, 0, 0, 990), at(day, 12, 0, 1, 0), false},  // another second
      {at(day, 1, 0, 0, 0), day, true},                       // an hour around midnight
      {at(day - 1, 23, 0, 0, 0), day, true},
      {at(EncodeDate(2023, 12, 31), 23, 0, 0, 0), EncodeDate(2024, 1, 1), true},
      {at(day, 1, 0, 1, 0), day, false},  // only whole hours
      {at(day, 2, 0, 0, 0), day, false},
      {at(day, 13, 0, 0, 0), at(day, 12, 0, 0, 0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameFileTime(c.A, c.B), c.Expected) << c.A << " " << c.B;
    EXPECT_EQ(SameFileTime(c.B, c.A), c.Expected) << c.B << " " << c.A;
  }
}

}  // namespace
}  // namespace tessel
