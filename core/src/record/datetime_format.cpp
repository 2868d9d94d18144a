#include "tirview/core/record/datetime_format.h"
#include "tirview/core/record/datetime_pattern.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "record/calendar.h"
#include "record/put_text.h"

namespace tirview {

using detail::PutText;

// The caches behind a formatter: recent days and, where the time text allows, a table of the
// day's minutes.
struct DateTimeTextFormatter::Impl {
  // The calendar parts and date text of one day.
  struct CachedDay {
    std::int64_t day = INT64_MIN;
    CivilDateTime parts;
    std::string date;
  };
  static constexpr std::size_t kCachedDays = 256;

  // A space and the long time text of one minute's first second; the seconds' two digits
  // stand at `seconds_at`. `size` is kNotMade until the text is made, kTooLong when it does
  // not fit.
  struct MinuteText {
    std::array<char, 14> bytes{};
    std::uint8_t size = kNotMade;
    std::uint8_t seconds_at = 0;
  };
  static constexpr std::uint8_t kNotMade = 0;
  static constexpr std::uint8_t kTooLong = 0xFF;
  static constexpr std::size_t kMinutesPerDay = 1440;

  explicit Impl(const FormatSettings& settings);
  const CachedDay& Day(std::int64_t day);
  const MinuteText* Minute(std::int64_t time);
  void MakeMinute(std::int64_t time, MinuteText& slot);
  char* WriteDate(const CachedDay& day, std::int64_t time, char* dest) const;
  char* WriteTime(const CachedDay& day, std::int64_t time, char* dest);
  char* Write(std::int64_t day_number, std::int64_t time, char* dest);

  DateTimePattern date_;
  DateTimePattern time_;
  bool date_uses_time_;
  // The records of a file fall on a few months at most: recent days are kept, indexed by
  // day number.
  std::vector<CachedDay> days_;
  // The minutes of the day, allocated on first use; only when the time text depends on
  // nothing but the time of day and the seconds always take two digits.
  bool minutes_usable_ = false;
  std::vector<MinuteText> minutes_;
  std::string scratch_;  // where a minute's text is made
};

DateTimeTextFormatter::Impl::Impl(const FormatSettings& settings)
    : date_(settings.ShortDateFormat, settings),
      time_(settings.LongTimeFormat, settings),
      date_uses_time_(date_.UsesTimeOfDay()),
      days_(kCachedDays),
      // A time pattern showing part of the date would give one minute another text each day.
      minutes_usable_(!time_.UsesDate() &&
                      time_.SecondsOffset(CivilDateTime{}) != std::string::npos) {}

const DateTimeTextFormatter::Impl::CachedDay& DateTimeTextFormatter::Impl::Day(std::int64_t day) {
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
const DateTimeTextFormatter::Impl::MinuteText* DateTimeTextFormatter::Impl::Minute(
    std::int64_t time) {
  // A day's milliseconds fit in 32 bits, where dividing by a constant is cheaper.
  const auto ms = static_cast<std::uint32_t>(time);
  if (!minutes_usable_ || ms % 1000 != 0) return nullptr;
  // Allocated on first use: a formatter made for a single value never pays for the table.
  if (minutes_.empty()) minutes_.resize(kMinutesPerDay);
  MinuteText& slot = minutes_[ms / 60000];
  if (slot.size == kNotMade) MakeMinute(time, slot);
  return slot.size == kTooLong ? nullptr : &slot;
}

void DateTimeTextFormatter::Impl::MakeMinute(std::int64_t time, MinuteText& slot) {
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

char* DateTimeTextFormatter::Impl::WriteDate(const CachedDay& day, std::int64_t time,
                                             char* dest) const {
  if (!date_uses_time_) return PutText(dest, day.date);
  CivilDateTime parts = day.parts;
  detail::SetTimeOfDay(time, parts);
  return date_.Write(parts, dest);
}

// `dest` has room for the whole time pattern's bound, which is larger than one block.
char* DateTimeTextFormatter::Impl::WriteTime(const CachedDay& day, std::int64_t time, char* dest) {
  if (const MinuteText* text = Minute(time)) {
    static_assert(sizeof(MinuteText) == 16);
    std::memcpy(dest, text, sizeof *text);
    const std::uint32_t second = static_cast<std::uint32_t>(time) / 1000 % 60;
    std::memcpy(dest + text->seconds_at, &detail::kTwoDigits[2 * second], 2);
    return dest + text->size;
  }
  CivilDateTime parts = day.parts;
  detail::SetTimeOfDay(time, parts);
  *dest++ = ' ';
  return time_.Write(parts, dest);
}

char* DateTimeTextFormatter::Impl::Write(std::int64_t day_number, std::int64_t time, char* dest) {
  const CachedDay& day = Day(day_number);
  dest = WriteDate(day, time, dest);
  // 00:00:00 shows the date alone, whatever milliseconds follow it.
  if (time < 1000) return dest;
  return WriteTime(day, time, dest);
}

DateTimeTextFormatter::DateTimeTextFormatter(const FormatSettings& settings)
    : impl_(std::make_unique<Impl>(settings)),
      bound_(impl_->date_.Bound() + 1 + impl_->time_.Bound()),
      ascii_(impl_->date_.AsciiOnly() && impl_->time_.AsciiOnly()) {}

DateTimeTextFormatter::~DateTimeTextFormatter() = default;
DateTimeTextFormatter::DateTimeTextFormatter(DateTimeTextFormatter&&) noexcept = default;
DateTimeTextFormatter& DateTimeTextFormatter::operator=(DateTimeTextFormatter&&) noexcept = default;

bool DateTimeTextFormatter::DayAndTimeApart() const {
  return !impl_->date_uses_time_ && !impl_->time_.UsesDate();
}

// Only the years depend on the range: every other part may take any of its values.
std::size_t DateTimeTextFormatter::WidestText(DateTime first, DateTime last) const {
  const int first_year = SplitDateTime(first).year;
  const int last_year = SplitDateTime(last).year;
  return impl_->date_.WidestText(first_year, last_year) + 1 +
         impl_->time_.WidestText(first_year, last_year);
}

// The caches change as values come; the formatter stays logically const.
char* DateTimeTextFormatter::Write(DateTime value, char* dest) const {
  const detail::DayAndTime split = detail::ToMilliseconds(value);
  return impl_->Write(split.day, split.time, dest);
}

char* DateTimeTextFormatter::Write(std::int64_t day, std::int64_t time, char* dest) const {
  return impl_->Write(day, time, dest);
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
