#pragma once
// The date-time text of a record column.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"

namespace tirview {

/// Renders the column text: the short date, then a space and the long time unless the time
/// of day is 00:00:00. Caches fill as values come, so one formatter serves one thread.
class DateTimeTextFormatter {
 public:
  /// Parses the short date and long time patterns of `settings`.
  explicit DateTimeTextFormatter(const FormatSettings& settings);
  ~DateTimeTextFormatter();
  DateTimeTextFormatter(DateTimeTextFormatter&&) noexcept;
  DateTimeTextFormatter& operator=(DateTimeTextFormatter&&) noexcept;

  /// Appends the text of `value` to `out`.
  void Append(DateTime value, std::string& out) const;

  /// Writes the text of `value` at `dest`, which holds Bound() bytes; returns its end.
  char* Write(DateTime value, char* dest) const;

  /// Write of the value `time` milliseconds (0 to 86399999) into day `day` (days since
  /// 1899-12-30, negative before it), given split: record stamps split without a double.
  char* Write(std::int64_t day, std::int64_t time, char* dest) const;

  /// The most bytes the text of one value can take.
  std::size_t Bound() const { return bound_; }

  /// The most bytes the text of a value from `first` to `last` can take: tighter than Bound(),
  /// which has to hold any value.
  std::size_t WidestText(DateTime first, DateTime last) const;

  /// True when every text is ASCII, so its bytes are its characters.
  bool AsciiOnly() const { return ascii_; }

  /// True when a text is its day's date text (the text of the day's midnight) followed by
  /// what the time of day alone gives, the same on every day.
  bool DayAndTimeApart() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  // Asked of the patterns once: the answers are needed for every value.
  std::size_t bound_;
  bool ascii_;
};

/// The date-time text of `value` under `settings`.
std::string DateTimeToText(DateTime value, const FormatSettings& settings);

}  // namespace tirview
