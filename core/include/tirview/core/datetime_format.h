#pragma once
// The date-time pattern language and the date-time text of a record column.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tirview/core/format_settings.h"
#include "tirview/core/record.h"

namespace tirview {

/// A date-time value split into its calendar parts, after rounding to whole milliseconds.
struct CivilDateTime {
  int year = 1899, month = 12, day = 30;
  int day_of_week = 7;  // 1 = Sunday ... 7 = Saturday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

/// Splits a date-time value into calendar parts; a negative value counts whole days back
/// from 1899-12-30 and its fraction is still the time of day.
CivilDateTime SplitDateTime(DateTime value);

/// A pattern parsed once against fixed settings, rendered many times.
class DateTimePattern {
 public:
  /// Parses `pattern`; the settings are copied, so they may change afterwards.
  DateTimePattern(std::string_view pattern, const FormatSettings& settings);
  ~DateTimePattern();
  DateTimePattern(DateTimePattern&&) noexcept;
  DateTimePattern& operator=(DateTimePattern&&) noexcept;

  /// Appends the rendering of `parts` to `out`.
  void Render(const CivilDateTime& parts, std::string& out) const;

  /// Writes the rendering of `parts` at `dest`, which holds Bound() bytes; returns its end.
  char* Write(const CivilDateTime& parts, char* dest) const;

  /// The most bytes one rendering can write, whatever the parts.
  std::size_t Bound() const;

  /// True when every rendering is ASCII, so its bytes are its characters.
  bool AsciiOnly() const;

  /// True when the pattern shows any part of the time of day (hours to milliseconds, marker).
  bool UsesTimeOfDay() const;

  /// True when the pattern shows any part of the date (day, weekday, month, year).
  bool UsesDate() const;

  /// Where the two digits of the seconds start in the rendering of `parts`, or npos unless
  /// the seconds show exactly once, always as two digits ("ss").
  std::size_t SecondsOffset(const CivilDateTime& parts) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Renders `value` by `pattern` (one-off use; parse a DateTimePattern for many values).
std::string FormatDateTime(std::string_view pattern, DateTime value,
                           const FormatSettings& settings);

/// Renders the column text: the short date, then a space and the long time unless the time
/// of day is 00:00:00. Caches fill as values come, so one formatter serves one thread.
class DateTimeTextFormatter {
 public:
  /// Parses the short date and long time patterns of `settings`.
  explicit DateTimeTextFormatter(const FormatSettings& settings);

  /// Appends the text of `value` to `out`.
  void Append(DateTime value, std::string& out) const;

  /// Writes the text of `value` at `dest`, which holds Bound() bytes; returns its end.
  char* Write(DateTime value, char* dest) const;

  /// The most bytes the text of one value can take.
  std::size_t Bound() const { return bound_; }

  /// True when every text is ASCII, so its bytes are its characters.
  bool AsciiOnly() const { return ascii_; }

 private:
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

  const CachedDay& Day(std::int64_t day) const;
  const MinuteText* Minute(std::int64_t time) const;
  void MakeMinute(std::int64_t time, MinuteText& slot) const;
  char* WriteDate(const CachedDay& day, std::int64_t time, char* dest) const;
  char* WriteTime(const CachedDay& day, std::int64_t time, char* dest) const;

  DateTimePattern date_;
  DateTimePattern time_;
  // Asked of the patterns once: the answers are needed for every value.
  std::size_t bound_;
  bool date_uses_time_;
  bool ascii_;
  // The records of a file fall on a few months at most: recent days are kept, indexed by
  // day number.
  mutable std::vector<CachedDay> days_;
  // The minutes of the day, allocated on first use; only when the time text depends on
  // nothing but the time of day and the seconds always take two digits.
  bool minutes_usable_ = false;
  mutable std::vector<MinuteText> minutes_;
  mutable std::string scratch_;  // where a minute's text is made
};

/// The date-time text of `value` under `settings`.
std::string DateTimeToText(DateTime value, const FormatSettings& settings);

}  // namespace tirview
