#pragma once
// Reading a line of text back into the fields of the record it shows.

#include <optional>
#include <string_view>

#include "tirview/core/record/datetime_pattern.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"

namespace tirview {

/// Days since 1899-12-30 of the proleptic Gregorian `year`-`month`-`day` (the inverse of the
/// calendar split), or nothing when there is no such day.
std::optional<std::int64_t> DayNumber(int year, int month, int day);

/// Reads typed lines with the date-time patterns of one set of regional settings, parsed once.
class RecordLineReader {
 public:
  /// Parses the short date and long time patterns of `settings`.
  explicit RecordLineReader(const FormatSettings& settings);

  /// The date-time a column's text shows (the date, then a space and the time unless it is
  /// midnight; spaces after it are padding), or nothing when it is not such a text.
  std::optional<DateTime> ReadDateTime(std::string_view text) const;

  /// The fields `line` shows when it has a record line's form: five columns joined by " | ",
  /// the code (5 or 7 characters) and the number (up to 16) of the digit characters "0" to
  /// "?", start and end as date-time texts, each padded with spaces after it, and the duration
  /// as a whole number of seconds that fits 32 bits, with an optional leading "-"; else
  /// nothing. The duration is taken as shown, whatever the two times say.
  std::optional<DecodedRecord> Read(std::u16string_view line) const;

 private:
  DateTimePattern date_;
  DateTimePattern time_;
};

}  // namespace tirview
