#pragma once
// Date-times on the wire: ISO 8601 texts, Unix seconds, and a few older
// textual forms. Results are local date-times (foundation/date_time.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "json/json_time_zone.h"

namespace tessel {

// Unix seconds (since 1970-01-01 00:00 UTC) as local date-time; false when
// the moment lies outside the years 1 to 9999.
bool TryUnixToLocalDateTime(int64_t seconds, TDateTime& value);

// ISO 8601: a date (2023-05-01 or 20230501), optionally followed by "T" or a
// space and a time (12:30, 12:30:15, 12:30:15.250, 1230, 123015), optionally
// followed by a zone ("Z", +02, +02:00, +0200; "-" or U+2212 for west of UTC).
// A zone fixes the instant, which becomes local time; without one the text is
// local time already.
bool TryISO8601ToDateTime(std::string_view text, TDateTime& value);

// The forms a string member may hold, the first that applies deciding:
// "20230501"; Unix seconds ("1700000000"); "12:30" and "12:30:15" on day 0;
// then ISO 8601.
bool TryTextToDateTime(std::string_view text, TDateTime& value);

// ISO 8601, else "[Weekday] Day[.] Month Year[,] hh:mm:ss" with English
// month and weekday names ("Mon 1 May 2023 12:30:00", "1.May 2023, 12:30:00");
// 0 when neither reads.
TDateTime LooseTextToDateTime(std::string_view text);

// A JSON number's value rounded to whole seconds (halves to even) as Unix
// seconds in local time; false when it is no such moment.
bool TryNumberToDateTime(double number, TDateTime& value);

// "2023-05-01T12:30:00" of Value's own reading, then Zone's offset at Value:
// "Z" for 0, else "+02:00", or U+2212 and "05:00" west of UTC. A value outside
// the years 1 to 9999 raises EJSONConvertError.
std::string DateTimeToISO8601(TDateTime value, const TTimeZone& zone);

}  // namespace tessel
