#include "json/json_time_zone.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace tessel {

namespace {

constexpr int64_t SecondsPerDay = 86400;

// Value's wall-clock reading as seconds since 1970 as if it were UTC.
int64_t WallClockSeconds(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  const double day = EncodeDate(p.Year, p.Month, p.Day) - UnixDateDelta;
  return int64_t(day) * SecondsPerDay + (p.Hour * 60 + p.Minute) * 60 + p.Second;
}

struct TOffset {
  int64_t Seconds;
  bool Daylight;
};

TOffset OffsetAt(int64_t instant) {
  const std::time_t t = std::time_t(instant);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {0, false};
  return {local.tm_gmtoff, local.tm_isdst > 0};
}

// The offset under which the wall clock reads Value. Offsets a day before and
// after stand for every offset the moment can have: zones change at most
// once a day.
TOffset LocalOffset(TDateTime value) {
  const int64_t wall = WallClockSeconds(value);
  const TOffset before = OffsetAt(wall - SecondsPerDay), after = OffsetAt(wall + SecondsPerDay);
  auto fits = [&](const TOffset& offset) -> std::optional<TOffset> {
    const TOffset actual = OffsetAt(wall - offset.Seconds);
    if (actual.Seconds != offset.Seconds) return std::nullopt;
    return actual;
  };
  const std::optional<TOffset> early = fits(before), late = fits(after);
  if (early && late) return !early->Daylight ? *early : *late;
  if (early) return *early;
  if (late) return *late;
  return before;
}

}  // namespace

const TTimeZoneUTC& TTimeZoneUTC::Shared() {
  static const TTimeZoneUTC zone;
  return zone;
}

const TLocalTimeZone& TLocalTimeZone::Shared() {
  static const TLocalTimeZone zone;
  return zone;
}

int64_t TLocalTimeZone::UtcOffsetSeconds(TDateTime value) const { return LocalOffset(value).Seconds; }

bool TLocalTimeZone::IsStandardTime(TDateTime value) const { return !LocalOffset(value).Daylight; }

std::string TLocalTimeZone::DisplayName() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local) || !local.tm_zone) return {};
  return local.tm_zone;
}

std::string TLocalTimeZone::ID() const {
  const char* zone = std::getenv("TZ");
  return zone && *zone ? zone : "localtime";
}

}  // namespace tessel
