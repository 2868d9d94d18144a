#include "tirview/core/datetime_format.h"

#include <cstdint>
#include <cstring>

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
      bound_(date_.Bound() + 1 + time_.Bound()),
      date_uses_time_(date_.UsesTimeOfDay()),
      ascii_(date_.AsciiOnly() && time_.AsciiOnly()),
      days_(kCachedDays),
      // A time pattern showing part of the date would give one minute another text each day.
      minutes_usable_(!time_.UsesDate() &&
                      time_.SecondsOffset(CivilDateTime{}) != std::string::npos) {}

const DateTimeTextFormatter::CachedDay& DateTimeTextFormatter::Day(std::int64_t day) const {
  // Indexed by the day number itself, so a few months of calls rarely evict each other.
  CachedDay& slot = days_[static_cast<std::uint64_t>(day) % kCachedDays];
  if (slot.day != day) {
    slot.day = day;
    detail::SetDate(day, slot.parts);
    slot.date.clear();
    if (!date_uses_time_) date_.Render(slot.parts, slot.date);
  }
  return slot;
}

// Record stamps are whole seconds. A minute's text is made once and then copied as one
// 16-byte block with the seconds written in: a table of the day's minutes stays in the
// fastest cache, where one of every second would not.
const DateTimeTextFormatter::MinuteText* DateTimeTextFormatter::Minute(std::int64_t time) const {
  if (!minutes_usable_ || time % 1000 != 0) return nullptr;
  // Allocated on first use: a formatter made for a single value never pays for the table.
  if (minutes_.empty()) minutes_.resize(kMinutesPerDay);
  MinuteText& slot = minutes_[static_cast<std::size_t>(time / 60000)];
  if (slot.size == kNotMade) MakeMinute(time, slot);
  return slot.size == kTooLong ? nullptr : &slot;
}

void DateTimeTextFormatter::MakeMinute(std::int64_t time, MinuteText& slot) const {
  CivilDateTime parts;  // its date parts go unused: the pattern shows none
  detail::SetTimeOfDay(time - time % 60000, parts);
  scratch_.assign(1, ' ');
  time_.Render(parts, scratch_);
  if (scratch_.size() > slot.bytes.size()) {
    slot.size = kTooLong;
    return;
  }
  std::memcpy(slot.bytes.data(), scratch_.data(), scratch_.size());
  slot.size = static_cast<std::uint8_t>(scratch_.size());
  slot.seconds_at = static_cast<std::uint8_t>(1 + time_.SecondsOffset(parts));
}

char* DateTimeTextFormatter::WriteDate(const CachedDay& day, std::int64_t time, char* dest) const {
  if (!date_uses_time_) return PutText(dest, day.date);
  CivilDateTime parts = day.parts;
  detail::SetTimeOfDay(time, parts);
  return date_.Write(parts, dest);
}

// `dest` has room for the whole time pattern's bound, which is larger than one block.
char* DateTimeTextFormatter::WriteTime(const CachedDay& day, std::int64_t time, char* dest) const {
  if (const MinuteText* text = Minute(time)) {
    static_assert(sizeof(MinuteText) == 16);
    std::memcpy(dest, text, sizeof *text);
    const auto second = static_cast<std::size_t>(time / 1000 % 60);
    std::memcpy(dest + text->seconds_at, &detail::kTwoDigits[2 * second], 2);
    return dest + text->size;
  }
  CivilDateTime parts = day.parts;
  detail::SetTimeOfDay(time, parts);
  *dest++ = ' ';
  return time_.Write(parts, dest);
}

char* DateTimeTextFormatter::Write(DateTime value, char* dest) const {
  const detail::DayAndTime split = detail::ToMilliseconds(value);
  const CachedDay& day = Day(split.day);
  dest = WriteDate(day, split.time, dest);
  // 00:00:00 shows the date alone, whatever milliseconds follow it.
  if (split.time < 1000) return dest;
  return WriteTime(day, split.time, dest);
}

void DateTimeTextFormatter::Append(DateTime value, std::string& out) const {
  const std::size_t start = out.size();
  out.resize(start + Bound());
  const char* end = Write(value, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string DateTimeToText(DateTime value, const FormatSettings& settings) {
  std::string out;
  DateTimeTextFormatter(settings).Append(value, out);
  return out;
}

}  // namespace tirview
