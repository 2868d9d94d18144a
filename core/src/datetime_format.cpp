#include "tirview/core/datetime_format.h"

#include <cstdint>

#include "calendar.h"
#include "put_text.h"

namespace tirview {

using detail::PutText;

CivilDateTime SplitDateTime(DateTime value) {
  const detail::DayAndTime split = detail::ToMilliseconds(value);
  CivilDateTime out;
  detail::SetDate(split.day, out);
  detail::SetTimeOfDay(split.time, out);
  return out;
}

std::string FormatDateTime(std::string_view pattern, DateTime value,
                           const FormatSettings& settings) {
  std::string out;
  DateTimePattern(pattern, settings).Render(SplitDateTime(value), out);
  return out;
}

DateTimeTextFormatter::DateTimeTextFormatter(const FormatSettings& settings)
    : date_(settings.ShortDateFormat, settings),
      time_(settings.LongTimeFormat, settings),
      days_(kCachedDays) {}

const DateTimeTextFormatter::CachedDay& DateTimeTextFormatter::Day(std::int64_t day) const {
  // Indexed by the day number itself, so a few months of calls rarely evict each other.
  CachedDay& slot = days_[static_cast<std::uint64_t>(day) % kCachedDays];
  if (slot.day != day) {
    slot.day = day;
    detail::SetDate(day, slot.parts);
    slot.date.clear();
    if (!date_.UsesTimeOfDay()) date_.Render(slot.parts, slot.date);
  }
  return slot;
}

char* DateTimeTextFormatter::Write(DateTime value, char* dest) const {
  const detail::DayAndTime split = detail::ToMilliseconds(value);
  const CachedDay& day = Day(split.day);
  CivilDateTime parts = day.parts;
  detail::SetTimeOfDay(split.time, parts);
  dest = date_.UsesTimeOfDay() ? date_.Write(parts, dest) : PutText(dest, day.date);
  if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) {
    *dest++ = ' ';
    dest = time_.Write(parts, dest);
  }
  return dest;
}

void DateTimeTextFormatter::Append(DateTime value, std::string& out) const {
  const std::size_t start = out.size();
  out.resize(start + Bound());
  const char* end = Write(value, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t DateTimeTextFormatter::Bound() const { return date_.Bound() + 1 + time_.Bound(); }

bool DateTimeTextFormatter::AsciiOnly() const { return date_.AsciiOnly() && time_.AsciiOnly(); }

std::string DateTimeToText(DateTime value, const FormatSettings& settings) {
  std::string out;
  DateTimeTextFormatter(settings).Append(value, out);
  return out;
}

}  // namespace tirview
