#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/temp_dir_fixture.h"
#include "json_fixture.h"
#include "json/json_time_zone.h"

namespace tessel {
namespace {

// New York and Berlin with their daylight-saving rules, and UTC.
const char* const NewYork = "EST5EDT,M3.2.0,M11.1.0";
const char* const Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
const char* const Zones[] = {"UTC0", NewYork, Berlin};

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return EncodeDateTime({y, mo, d, h, mi, s, 0}); }

bool Near(TDateTime a, TDateTime b) { return std::fabs(a - b) * MSecsPerDay < 1; }

// The value TryGetDateTime reads from a member holding Json, and whether it read.
std::pair<bool, TDateTime> Read(const std::string& json) {
  TJSON doc("{\"v\":" + json + "}");
  TDateTime value = 123;
  const bool read = doc.TryGetDateTime("v", value);
  return {read, value};
}

TEST(JSONDates, TheFormsOfAStringMemberInEveryZone) {
  for (const char* zone : Zones) {
    test::TTimeZoneGuard guard(zone);
    const TDateTime unix1700000000 = UnixToLocalDateTime(1700000000);
    struct TCase {
      std::string Json;
      bool Read;
      TDateTime Expected;
    };
    const TCase cases[] = {
        {"\"20230501\"", true, At(2023, 5, 1)},
        {"\"20231350\"", false, 0},  // eight digits decide, even when no date
        {"\"1700000000\"", true, unix1700000000},
        {"\"-86400\"", true, UnixToLocalDateTime(-86400)},
        {"\"12:30\"", true, EncodeTime(12, 30, 0, 0)},
        {"\"23:59\"", true, EncodeTime(23, 59, 0, 0)},
        {"\"24:00\"", false, 0},
        {"\"12:60\"", false, 0},
        {"\"1a:30\"", false, 0},
        {"\"12:30:15\"", true, EncodeTime(12, 30, 15, 0)},
        {"\"12:30:60\"", false, 0},
        {"\"2023-11-14T22:13:20Z\"", true, unix1700000000},
        {"\"2023-11-14T23:13:20+01:00\"", true, unix1700000000},
        {"\"2023-11-14T17:13:20-05:00\"", true, unix1700000000},
        {"\"2023-11-14T17:13:20\\u221205:00\"", true, unix1700000000},  // U+2212, as AddDateTime writes
        {"\"20231114T221320Z\"", true, unix1700000000},
        {"\"2023-11-14T22:13:20.250Z\"", true, unix1700000000 + 250 / MSecsPerDay},
        {"\"2023-11-14T23:43:20+0130\"", true, unix1700000000},
        {"\"2023-05-01T12:30:00\"", true, At(2023, 5, 1, 12, 30)},  // no zone: local already
        {"\"2023-05-01 12:30\"", true, At(2023, 5, 1, 12, 30)},
        {"\"2023-05-01\"", true, At(2023, 5, 1)},
        {"\"2023-02-29\"", false, 0},
        {"\"2023-05-01T12:30:00Q\"", false, 0},
        {"\"2023-05-01T25:00\"", false, 0},
        {"\"1 May 2023\"", false, 0},
        {"\"\"", false, 0},
        {"1700000000", true, unix1700000000},
        {"1700000000.5", true, unix1700000000},  // halves round to even
        {"1699999999.5", true, unix1700000000},
        {"0", false, 0},
        {"-5", false, 0},
        {"null", false, 0},
        {"true", false, 0},
        {"{}", false, 0},
        {"[1]", false, 0},
    };
    for (const TCase& c : cases) {
      const auto [read, value] = Read(c.Json);
      EXPECT_EQ(read, c.Read) << zone << " " << c.Json;
      EXPECT_TRUE(Near(value, c.Expected)) << zone << " " << c.Json << " " << value << " " << c.Expected;
    }
  }
}

TEST(JSONDates, UnixSecondsFollowDaylightSavingTime) {
  test::TTimeZoneGuard guard(NewYork);
  EXPECT_TRUE(Near(Read("\"2023-07-01T12:00:00Z\"").second, At(2023, 7, 1, 8)));
  EXPECT_TRUE(Near(Read("\"2023-01-01T12:00:00Z\"").second, At(2023, 1, 1, 7)));
  EXPECT_TRUE(Near(Read("1700000000").second, At(2023, 11, 14, 17, 13, 20)));
  EXPECT_TRUE(Near(Read("1688212800").second, At(2023, 7, 1, 8)));
  test::TTimeZoneGuard berlin(Berlin);
  EXPECT_TRUE(Near(Read("1688212800").second, At(2023, 7, 1, 14)));
  EXPECT_TRUE(Near(Read("\"2023-01-01T12:00:00Z\"").second, At(2023, 1, 1, 13)));
}

TEST(JSONDates, DateAndTimeParts) {
  test::TTimeZoneGuard guard("UTC0");
  TJSON doc("{\"v\":\"2023-05-01T18:00:00\",\"bad\":true}");
  TDateTime value = 0;
  EXPECT_TRUE(doc.TryGetDate("v", value));
  EXPECT_EQ(value, At(2023, 5, 1));
  EXPECT_TRUE(doc.TryGetTime("v", value));
  EXPECT_EQ(value, 0.75);
  EXPECT_FALSE(doc.TryGetTime("bad", value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(doc.GetDate("v"), At(2023, 5, 1));
  EXPECT_EQ(doc.GetTime("v"), 0.75);
  EXPECT_EQ(doc.GetDateTime("v"), At(2023, 5, 1, 18));
}

TEST(JSONDates, AsDateTimeReadsTheOlderForms) {
  for (const char* zone : Zones) {
    test::TTimeZoneGuard guard(zone);
    struct TCase {
      std::string Json;
      TDateTime Expected;
    };
    const TCase cases[] = {
        {"\"2023-05-01T12:30:00\"", At(2023, 5, 1, 12, 30)},
        {"\"20230501\"", At(2023, 5, 1)},
        {"\"2023-11-14T22:13:20Z\"", UnixToLocalDateTime(1700000000)},
        {"\"Mon 1 May 2023 12:30:00\"", At(2023, 5, 1, 12, 30)},
        {"\"mon  01 may 2023 12:30:05\"", At(2023, 5, 1, 12, 30, 5)},
        {"\"1.May 2023, 12:30:15\"", At(2023, 5, 1, 12, 30, 15)},
        {"\"15 January 2024 23:59:59\"", At(2024, 1, 15, 23, 59, 59)},
        {"\"Mon, 01 May 2023 12:30:00\"", 0},  // the comma stays in front of the day
        {"\"1 May 2023 12:30\"", 0},           // no seconds
        {"\"1 Foo 2023 12:30:00\"", 0},
        {"\"31 Feb 2023 12:00:00\"", 0},
        {"\"1 May 2023 24:00:00\"", 0},
        {"\"1 May 2023 12:30:00 GMT\"", 0},
        {"\"12:30\"", 0},
        {"1700000000", UnixToLocalDateTime(1700000000)},
        {"1700000000.5", UnixToLocalDateTime(1700000000)},
        {"0", UnixToLocalDateTime(0)},
        {"true", 0},
        {"null", 0},
    };
    for (const TCase& c : cases) {
      TJSON doc("{\"v\":" + c.Json + "}");
      EXPECT_TRUE(Near(doc.GetElement("v").AsDateTime(), c.Expected)) << zone << " " << c.Json;
    }
  }
}

TEST(JSONDates, AddDateTimeWritesTheOffsetOfTheValue) {
  struct TCase {
    const char* Zone;
    TDateTime Value;
    std::string Expected;
  };
  const TCase cases[] = {
      {"UTC0", At(2023, 5, 1, 12, 30, 15), "2023-05-01T12:30:15Z"},
      {NewYork, At(2023, 1, 15, 8),
       "2023-01-15T08:00:00\xE2\x88\x92"
       "05:00"},
      {NewYork, At(2023, 7, 15, 8),
       "2023-07-15T08:00:00\xE2\x88\x92"
       "04:00"},
      {NewYork, At(2023, 11, 5, 1, 30),
       "2023-11-05T01:30:00\xE2\x88\x92"
       "05:00"},  // twice: standard time
      {NewYork, At(2023, 3, 12, 2, 30),
       "2023-03-12T02:30:00\xE2\x88\x92"
       "05:00"},  // never: the offset before
      {Berlin, At(2023, 1, 15, 8), "2023-01-15T08:00:00+01:00"},
      {Berlin, At(2023, 7, 15, 8), "2023-07-15T08:00:00+02:00"},
      {"IST-5:30", At(2023, 7, 15, 8), "2023-07-15T08:00:00+05:30"},
      {"NST3:30", At(2023, 7, 15, 8),
       "2023-07-15T08:00:00\xE2\x88\x92"
       "03:30"},
  };
  for (const TCase& c : cases) {
    test::TTimeZoneGuard guard(c.Zone);
    TJSON doc;
    doc.AddDateTime("local", c.Value, false).AddDateTime("utc", c.Value, true);
    doc.AddDate("date", c.Value).AddTime("time", c.Value);
    EXPECT_EQ(doc.GetString("local"), c.Expected) << c.Zone;
    EXPECT_EQ(doc.GetString("date"), c.Expected) << c.Zone;
    EXPECT_EQ(doc.GetString("utc"), c.Expected.substr(0, 19) + "Z") << c.Zone;
  }
  test::TTimeZoneGuard guard(NewYork);
  TJSON doc;
  doc.AddDateTime("v", At(2023, 1, 15, 8), false);
  EXPECT_EQ(doc.JSON(), "{\"v\":\"2023-01-15T08:00:00\\u221205:00\"}");
  EXPECT_THROW(doc.AddDateTime("bad", 1e10, false), EJSONConvertError);
}

TEST(JSONDates, WrittenDateTimesReadBackAsTheSameLocalTime) {
  for (const char* zone : Zones) {
    test::TTimeZoneGuard guard(zone);
    const TDateTime values[] = {At(2023, 1, 15, 8, 1, 2), At(2023, 7, 15, 23, 59, 59), At(1999, 12, 31),
                                At(2023, 11, 5, 1, 30)};
    for (const TDateTime value : values) {
      TJSON built;
      built.AddDateTime("v", value, false);
      TJSON doc(built.JSON());
      EXPECT_TRUE(Near(doc.GetDateTime("v"), value)) << zone << " " << built.JSON();
    }
  }
}

TEST(JSONDates, TheUTCZone) {
  const TTimeZoneUTC& utc = TTimeZoneUTC::Shared();
  EXPECT_EQ(&utc, &TTimeZoneUTC::Shared());
  EXPECT_EQ(utc.DisplayName(), "UTC");
  EXPECT_EQ(utc.ID(), "Z");
  EXPECT_EQ(utc.UtcOffsetSeconds(At(2023, 7, 1)), 0);
  EXPECT_TRUE(utc.IsStandardTime(At(2023, 7, 1)));
  test::TTimeZoneGuard guard(Berlin);
  EXPECT_FALSE(TLocalTimeZone::Shared().IsStandardTime(At(2023, 7, 1)));
  EXPECT_TRUE(TLocalTimeZone::Shared().IsStandardTime(At(2023, 1, 1)));
  EXPECT_EQ(TLocalTimeZone::Shared().ID(), Berlin);
}

}  // namespace
}  // namespace tessel
