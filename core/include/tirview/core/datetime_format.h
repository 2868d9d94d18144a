#pragma once
// The date-time pattern language and the date-time text of a record column.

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

/// Splits a non-negative date-time value into calendar parts.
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Renders `value` by `pattern` (one-off use; parse a DateTimePattern for many values).
std::string FormatDateTime(std::string_view pattern, DateTime value,
                           const FormatSettings& settings);

/// Renders the column text: the short date, then a space and the long time unless the time
/// of day is 00:00:00.
class DateTimeTextFormatter {
 public:
  /// Parses the short date and long time patterns of `settings`.
  explicit DateTimeTextFormatter(const FormatSettings& settings);

  /// Appends the text of `value` to `out`.
  void Append(DateTime value, std::string& out) const;

 private:
  DateTimePattern date_;
  DateTimePattern time_;
  // A file's records mostly share a day: the last rendered date is kept.
  mutable std::int64_t cached_day_ = -1;
  mutable std::string cached_date_;
};

/// The date-time text of `value` under `settings`.
std::string DateTimeToText(DateTime value, const FormatSettings& settings);

}  // namespace tirview
