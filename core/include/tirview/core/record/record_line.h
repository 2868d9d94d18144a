#pragma once
// One aligned text line per record.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tirview/core/record/datetime_format.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"

namespace tirview {

namespace detail {
struct ShownRecord;
}  // namespace detail

/// Column widths and separator of a record line.
inline constexpr std::size_t kCodeWidth = 10;
inline constexpr std::size_t kNumberWidth = 15;
inline constexpr std::size_t kDateTimeWidth = 20;
inline constexpr std::string_view kColumnSeparator = " | ";

/// Builds record lines with the regional settings parsed once; one formatter per thread.
class RecordLineFormatter {
 public:
  /// Parses the patterns of `settings` (copied).
  explicit RecordLineFormatter(const FormatSettings& settings);

  /// Appends the line of `record` to `out`, without a line break.
  void AppendLine(const DecodedRecord& record, std::string& out) const;

  /// The most bytes the line of `record` can take.
  std::size_t LineBound(const DecodedRecord& record) const;

  /// Writes the line of `record` at `dest`, which holds LineBound(record) bytes; returns its
  /// end.
  char* WriteLine(const DecodedRecord& record, char* dest) const;

  /// The line of `record`, without a line break.
  std::string Line(const DecodedRecord& record) const;

  /// The most bytes WriteShownLine writes, whatever the record.
  std::size_t ShownLineBound() const;

  /// Writes the line of DecodeShown(shown) at `dest`, which holds ShownLineBound() bytes, made
  /// straight from the packed fields; returns its end.
  char* WriteShownLine(const detail::ShownRecord& shown, char* dest) const;

  /// Writes the lines of the `count` records `shown` at `dest`, which holds
  /// count * (ShownLineBound() + 1) bytes, each followed by '\n'; line k starts at
  /// dest + starts[k], and starts[count] is the end.
  void WriteShownLines(const detail::ShownRecord* shown, std::size_t count, char* dest,
                       std::size_t* starts) const;

  /// The length of Line(record) in UTF-16 code units; counted without formatting where the
  /// date-time columns are known to take exactly their width.
  std::size_t LineLength(const DecodedRecord& record) const;

  /// The length of the line of DecodeRecord(raw) in UTF-16 code units; read off the bytes
  /// where the date-time columns are known to take exactly their width.
  std::size_t LineLength(const RawRecord& raw) const;

  /// LineLength of each of `raws`, into lengths[0] onwards.
  void LineLengths(std::span<const RawRecord> raws, std::int64_t* lengths) const;

  /// What writes the date-time columns' texts.
  const DateTimeTextFormatter& DateTimes() const { return datetime_; }

  /// Whether every date-time text it writes is ASCII, so every line of a record is.
  bool AsciiDateTimes() const { return datetime_.AsciiOnly(); }

  /// Whether both date-time columns of every record's line take exactly their width, so
  /// that the length of a line is FixedWidthLineLength of its number's length and duration.
  bool FixedDateTimes() const { return fixed_datetimes_; }

  /// The settings it was made with: a formatter made of them makes the same lines.
  const FormatSettings& Settings() const { return settings_; }

 private:
  std::size_t FormattedLength(const DecodedRecord& record) const;
  char* PutShownLine(const detail::ShownRecord& shown, char* dest) const;

  FormatSettings settings_;
  DateTimeTextFormatter datetime_;
  // Every date-time text of a record is ASCII and at most the column's width, so both
  // columns are exactly kDateTimeWidth characters long.
  bool fixed_datetimes_;
  mutable DecodedRecord decoded_;  // where LineLength decodes a record it has to format
};

/// The characters std::to_chars writes for `value`: no divisions, one compare (a load asks
/// it of every record).
inline std::size_t DecimalLength(std::int32_t value) {
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
  // 1233 / 4096 is just above log10(2): `below` is the digits of 2^(bits - 1), one fewer than
  // those of the magnitude or the same; 0 counts as a digit (0 | 1 has one).
  const std::uint32_t odd = magnitude | 1;
  const auto below = static_cast<std::size_t>((std::bit_width(odd) * 1233u) >> 12);
  return (value < 0 ? 1 : 0) + below + (odd >= kPowers[below] ? 1 : 0);
}

/// The length of a line whose date-time columns take exactly their width, of a number of
/// `number_length` ASCII digits and `duration`: the code's column (a code has 5 or 7
/// characters), both date-time columns and the four separators, then the number's column
/// and the duration.
inline std::size_t FixedWidthLineLength(std::size_t number_length, std::int32_t duration) {
  constexpr std::size_t kFixedPart =
      kCodeWidth + 2 * kDateTimeWidth + 4 * kColumnSeparator.size();
  return kFixedPart + (number_length > kNumberWidth ? number_length : kNumberWidth) +
         DecimalLength(duration);
}

/// A formatter shared by the lines of one load and whatever renders them again later.
using SharedLineFormatter = std::shared_ptr<const RecordLineFormatter>;

/// Whether every line made under `settings` is ASCII, whatever the record.
bool RecordLinesAreAscii(const FormatSettings& settings);

/// The line of `record` under `settings`: code | number | start | end | duration.
std::string FormatRecordLine(const DecodedRecord& record, const FormatSettings& settings);

}  // namespace tirview
