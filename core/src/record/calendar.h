#pragma once
// Calendar arithmetic on date-time values: whole milliseconds, civil dates, times of day.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tirview/core/record/datetime_pattern.h"
#include "tirview/core/record/record.h"

namespace tirview::detail {

/// A date-time value as whole days and the milliseconds into the day.
struct DayAndTime {
  std::int64_t day;   // whole days since 1899-12-30, negative before it
  std::int64_t time;  // milliseconds into that day, 0 to 86399999
};

inline constexpr std::int64_t kMsPerDay = 86400000;

/// Rounds half away from zero, like llround, without a call or a branch.
inline std::int64_t RoundHalfAway(double x) {
  // A stamp's value lies just above or just below a whole millisecond at random, which no
  // branch predictor likes.
  const auto whole = static_cast<std::int64_t>(x);
  const double fraction = x - static_cast<double>(whole);  // exact below 2^53, 0 above
  return whole + static_cast<std::int64_t>(fraction >= 0.5) -
         static_cast<std::int64_t>(fraction <= -0.5);
}

/// Rounds `value` to whole milliseconds and splits it into day and time of day.
inline DayAndTime ToMilliseconds(DateTime value) {
  // Far beyond any stamp of a record; keeps the integer arithmetic in range for any input.
  constexpr double kMaxAbsDays = 1e9;
  if (std::isnan(value)) value = 0;
  value = std::clamp(value, -kMaxAbsDays, kMaxAbsDays);
  // Rounding to whole milliseconds first makes a stamp's second come out exactly, never
  // one below through the binary fraction.
  const std::int64_t ms = RoundHalfAway(value * static_cast<double>(kMsPerDay));
  // A negative value counts whole days back from 1899-12-30; its fraction is still the
  // time of day.
  const std::int64_t magnitude = ms < 0 ? -ms : ms;
  return {(ms < 0 ? -1 : 1) * (magnitude / kMsPerDay), magnitude % kMsPerDay};
}

/// ToMilliseconds(RecordTimeToDateTime(stamp)) in integers alone: the shifted stamp is whole
/// seconds after 1899-12-30 (never before it), which the double rounds back to exactly.
inline DayAndTime StampToMilliseconds(std::uint32_t stamp) {
  constexpr std::int64_t kSecondsPerDay = kMsPerDay / 1000;
  const std::int32_t shifted = ShownSeconds(stamp);
  // Positive for every stamp, so unsigned division serves (cheaper by a constant).
  const auto since_1899 =
      static_cast<std::uint64_t>(std::int64_t{kUnixEpochDay} * kSecondsPerDay + shifted);
  return {static_cast<std::int64_t>(since_1899 / kSecondsPerDay),
          static_cast<std::int64_t>(since_1899 % kSecondsPerDay) * 1000};
}

/// Sets year, month, day and day of the week of `out` from a day number.
inline void SetDate(std::int64_t day, CivilDateTime& out) {
  // Days since 1970-01-01 to a proleptic Gregorian date, in eras of 400 years that begin
  // on the 1st of March.
  const std::int64_t z = day - kUnixEpochDay + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (out.month <= 2));
  // Day 0 was a Saturday (7); Sunday is 1.
  out.day_of_week = static_cast<int>(((day % 7 + 7 + 6) % 7) + 1);
}

/// Sets hour, minute, second and millisecond of `out` from milliseconds into the day.
inline void SetTimeOfDay(std::int64_t time, CivilDateTime& out) {
  // A day's milliseconds fit in 32 bits, where dividing by a constant is cheaper.
  const auto ms = static_cast<std::uint32_t>(time);
  const std::uint32_t seconds = ms / 1000;
  out.millisecond = static_cast<int>(ms - seconds * 1000);
  out.hour = static_cast<int>(seconds / 3600);
  const std::uint32_t in_hour = seconds - static_cast<std::uint32_t>(out.hour) * 3600;
  out.minute = static_cast<int>(in_hour / 60);
  out.second = static_cast<int>(in_hour - static_cast<std::uint32_t>(out.minute) * 60);
}

}  // namespace tirview::detail
