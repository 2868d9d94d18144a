#pragma once
// The date-time pattern language: calendar parts of a value and patterns parsed once.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"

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

  /// Reads a rendering back from `text` at `pos` into the parts the pattern shows (a weekday
  /// is read and left aside, a two-digit year taken from 1950 to 2049), moving `pos` past it;
  /// false when the text there is no rendering of the pattern.
  bool Read(std::string_view text, std::size_t& pos, CivilDateTime& parts) const;
  /// Writes the rendering of `parts` at `dest`, which holds Bound() bytes; returns its end.
  char* Write(const CivilDateTime& parts, char* dest) const;

  /// The most bytes one rendering can write, whatever the parts.
  std::size_t Bound() const;

  /// The most bytes a rendering of parts in their usual ranges can take, the year lying from
  /// `first_year` to `last_year` (no spare room: the widest text itself, not a buffer size).
  std::size_t WidestText(int first_year, int last_year) const;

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

}  // namespace tirview
