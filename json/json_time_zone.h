#pragma once
// Time zones for writing date-times with their UTC offset.

#include <cstdint>
#include <string>

#include "foundation/date_time.h"

namespace tessel {

class TTimeZone {
 public:
  virtual ~TTimeZone() = default;
  // The zone's offset from UTC, in seconds east, at the local date-time Value.
  virtual int64_t UtcOffsetSeconds(TDateTime value) const = 0;
  // True when Value falls outside daylight-saving time.
  virtual bool IsStandardTime(TDateTime value) const = 0;
  virtual std::string DisplayName() const = 0;
  virtual std::string ID() const = 0;
};

// UTC: offset 0, no daylight saving, display name "UTC", identifier "Z".
class TTimeZoneUTC final : public TTimeZone {
 public:
  // One instance, made on first use.
  static const TTimeZoneUTC& Shared();

  int64_t UtcOffsetSeconds(TDateTime) const override { return 0; }
  bool IsStandardTime(TDateTime) const override { return true; }
  std::string DisplayName() const override { return "UTC"; }
  std::string ID() const override { return "Z"; }
};

// The machine's zone (TZ), with its daylight-saving rules and history.
class TLocalTimeZone final : public TTimeZone {
 public:
  static const TLocalTimeZone& Shared();

  // A local time that occurs twice (the hour repeated when the clocks go back)
  // counts as standard time; one that never occurs (the hour skipped when they
  // go forward) gets the offset in force before the change.
  int64_t UtcOffsetSeconds(TDateTime value) const override;
  bool IsStandardTime(TDateTime value) const override;
  // The zone's name now, such as "CET" or "EST".
  std::string DisplayName() const override;
  // The TZ setting, or "localtime" for the system's default zone.
  std::string ID() const override;
};

}  // namespace tessel
