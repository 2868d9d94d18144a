/*
 * Parses a printed record line back into a record's fields. Read converts the line to UTF-8, cuts
 * it into five columns and checks each one, handing the two time columns to ReadDateTime. That
 * applies the date and time patterns built from the settings at construction, then DayNumber turns
 * the calendar date into a day count. Any column that fails makes the whole line yield nullopt, so
 * no partly filled record is returned.
 */
#include "tirview/core/record/record_line_reader.h"

#include <array>
#include <charconv>
#include <string>

#include "record/calendar.h"
#include "tirview/core/record/record_line.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

constexpr std::size_t kColumns = 5;

std::string_view TrimPadding(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Digit characters are what a nibble shows: "0" to "9", then ":" to "?".
bool IsDigitText(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '?') return false;
  return true;
}

// The five columns of `line`, or false when it has another number of separators.
bool SplitColumns(std::string_view line, std::array<std::string_view, kColumns>& columns) {
  std::size_t column = 0;
  for (;;) {
    const std::size_t at = line.find(kColumnSeparator);
    if (column == kColumns - 1) {
      columns[column] = line;
      return at == std::string_view::npos;
    }
    if (at == std::string_view::npos) return false;
    columns[column++] = line.substr(0, at);
    line.remove_prefix(at + kColumnSeparator.size());
  }
}

// The whole column must be one number: from_chars skips no blanks and reports overflow as an
// error, and the end check refuses trailing characters, padding included.
bool ReadDuration(std::string_view text, std::int32_t& duration) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), duration);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::int64_t> DayNumber(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Days from 1970-01-01 of a date in eras of 400 years that begin on the 1st of March.
  const std::int64_t y = std::int64_t{year} - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted to round down: y = -1 gives era
  // -1 and yoe 399, keeping yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
  // Counting from March puts the leap day last, so month starts need no leap test: April has mp =
  // 1 and (153 + 2) / 5 = 31 days before it.
  const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era 4 gives 584388 and doe is 135080; together they make 719468, which cancels
  // and leaves kUnixEpochDay.
  const std::int64_t number = era * 146097 + doe - 719468 + kUnixEpochDay;
  // The 31st of a shorter month comes out as a day of the next: not a date.
  CivilDateTime check;
  detail::SetDate(number, check);
  if (check.day != day || check.month != month) return std::nullopt;
  return number;
}

RecordLineReader::RecordLineReader(const FormatSettings& settings)
    : date_(settings.ShortDateFormat, settings), time_(settings.LongTimeFormat, settings) {}

std::optional<DateTime> RecordLineReader::ReadDateTime(std::string_view text) const {
  text = TrimPadding(text);
  CivilDateTime parts;
  std::size_t pos = 0;
  if (!date_.Read(text, pos, parts)) return std::nullopt;
  // A text with a date alone therefore means midnight.
  parts.hour = parts.minute = parts.second = parts.millisecond = 0;
  if (pos < text.size()) {
    if (text[pos] != ' ') return std::nullopt;
    ++pos;
    if (!time_.Read(text, pos, parts) || pos != text.size()) return std::nullopt;
    // These limits also keep the millisecond product below within int.
    if (parts.hour > 23 || parts.minute > 59 || parts.second > 59) return std::nullopt;
  }
  const std::optional<std::int64_t> day = DayNumber(parts.year, parts.month, parts.day);
  if (!day) return std::nullopt;
  const std::int64_t ms =
      ((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.millisecond;
  return static_cast<DateTime>(*day) + static_cast<DateTime>(ms) / detail::kMsPerDay;
}

std::optional<DecodedRecord> RecordLineReader::Read(std::u16string_view line) const {
  // Record lines are short; a long line is no record's.
  if (line.size() > 256) return std::nullopt;
  std::string utf8;
  AppendUtf8(line, utf8);
  std::array<std::string_view, kColumns> columns;
  if (!SplitColumns(utf8, columns)) return std::nullopt;
  DecodedRecord record;
  const std::string_view code = TrimPadding(columns[0]);
  const std::string_view number = TrimPadding(columns[1]);
  if ((code.size() != 5 && code.size() != 7) || !IsDigitText(code)) return std::nullopt;
  // An empty number passes, since IsDigitText accepts empty text; an empty code fails on its
  // length.
  if (number.size() > kNumberDigitsKept || !IsDigitText(number)) return std::nullopt;
  const std::optional<DateTime> start = ReadDateTime(columns[2]);
  const std::optional<DateTime> end = ReadDateTime(columns[3]);
  // The duration is taken as written and not compared with the two times.
  if (!start || !end || !ReadDuration(columns[4], record.Duration)) return std::nullopt;
  record.Code = code;
  record.Number = number;
  record.StartTime = *start;
  record.EndTime = *end;
  return record;
}

}  // namespace tirview
