#include "tirview/core/record/record_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "record/calendar.h"
#include "record/put_text.h"
#include "record/shown_record.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

// "-2147483648" is the longest duration.
constexpr std::size_t kDurationBound = 11;
// Lines that could be longer than this are built piece by piece in the output string.
constexpr std::size_t kLineBufferSize = 1024;

using detail::PutText;

// A value a record can hold (NaN is none).
bool IsRecordTime(DateTime value) {
  static const DateTime first = FirstRecordTime();
  static const DateTime last = LastRecordTime();
  return value >= first && value <= last;
}

// Pads the column written from `start` to `end` with spaces up to `Width` characters. The
// buffer has room for the whole width after `end`, so a fixed-size fill serves any column.
template <std::size_t Width>
char* PadColumn(char* start, char* end, bool ascii) {
  const auto bytes = static_cast<std::size_t>(end - start);
  const std::size_t length = ascii ? bytes : TextLength(std::string_view(start, bytes));
  if (length >= Width) return end;
  std::memset(end, ' ', Width);
  return end + (Width - length);
}

// Decoded codes and numbers are digit characters: a quick look spares counting them.
bool IsShortAscii(std::string_view text) {
  if (text.size() > 16) return false;
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

template <std::size_t Width>
char* PutColumn(char* dest, std::string_view text) {
  return PadColumn<Width>(dest, PutText(dest, text), IsShortAscii(text));
}

char* PutDateTimeColumn(char* dest, const DateTimeTextFormatter& formatter,
                        detail::DayAndTime value) {
  return PadColumn<kDateTimeWidth>(dest, formatter.Write(value.day, value.time, dest),
                                   formatter.AsciiOnly());
}

char* PutDateTimeColumn(char* dest, const DateTimeTextFormatter& formatter, DateTime value) {
  return PutDateTimeColumn(dest, formatter, detail::ToMilliseconds(value));
}

// A column of at most 16 ASCII characters held in `words`, padded to `Width`: the words and
// 16 spaces after the characters are stored whole. The words are copied one by one, as they
// were stored: a wider load of both would wait for the stores to reach the cache.
template <std::size_t Width>
char* PutCharsColumn(char* dest, const std::uint64_t* words, std::size_t words_count,
                     std::size_t length) {
  for (std::size_t k = 0; k < words_count; ++k) std::memcpy(dest + 8 * k, &words[k], 8);
  std::memset(dest + length, ' ', 16);
  return dest + std::max(length, Width);
}

// A duration, nearly always of a few digits, placed as a word of digit characters: no
// branches on the count of digits, as std::to_chars has, which vary from line to line.
char* PutDuration(char* dest, std::int32_t value) {
  if (value < 0 || value >= 100'000'000)
    return std::to_chars(dest, dest + kDurationBound, value).ptr;
  const std::size_t length = DecimalLength(value);
  const std::uint64_t chars =
      (detail::DigitBytes(static_cast<std::uint32_t>(value)) + detail::kZeroChars) >>
      (8 * (8 - length));
  std::memcpy(dest, &chars, 8);
  return dest + length;
}

void AppendLineInPieces(const DecodedRecord& record, const DateTimeTextFormatter& datetime,
                        std::string& out) {
  std::size_t start = out.size();
  out += record.Code;
  PadSpacesSince(out, start, kCodeWidth);
  out += kColumnSeparator;
  start = out.size();
  out += record.Number;
  PadSpacesSince(out, start, kNumberWidth);
  for (const DateTime value : {record.StartTime, record.EndTime}) {
    out += kColumnSeparator;
    start = out.size();
    datetime.Append(value, out);
    PadSpacesSince(out, start, kDateTimeWidth);
  }
  out += kColumnSeparator;
  char digits[kDurationBound];
  out.append(digits, std::to_chars(digits, digits + kDurationBound, record.Duration).ptr);
}

}  // namespace

RecordLineFormatter::RecordLineFormatter(const FormatSettings& settings)
    : settings_(settings),
      datetime_(settings_),
      fixed_datetimes_(datetime_.AsciiOnly() &&
                       datetime_.WidestText(FirstRecordTime(), LastRecordTime()) <=
                           kDateTimeWidth) {}

void RecordLineFormatter::AppendLine(const DecodedRecord& record, std::string& out) const {
  if (LineBound(record) > kLineBufferSize) return AppendLineInPieces(record, datetime_, out);
  // The whole line is written with plain stores into the stack and appended once, so a
  // reused `out` neither grows nor reallocates.
  char line[kLineBufferSize];
  out.append(line, WriteLine(record, line));
}

std::size_t RecordLineFormatter::LineBound(const DecodedRecord& record) const {
  return record.Code.size() + kCodeWidth + record.Number.size() + kNumberWidth +
         2 * (datetime_.Bound() + kDateTimeWidth) + 4 * kColumnSeparator.size() + kDurationBound;
}

char* RecordLineFormatter::WriteLine(const DecodedRecord& record, char* dest) const {
  char* end = PutColumn<kCodeWidth>(dest, record.Code);
  end = PutText(end, kColumnSeparator);
  end = PutColumn<kNumberWidth>(end, record.Number);
  end = PutText(end, kColumnSeparator);
  end = PutDateTimeColumn(end, datetime_, record.StartTime);
  end = PutText(end, kColumnSeparator);
  end = PutDateTimeColumn(end, datetime_, record.EndTime);
  end = PutText(end, kColumnSeparator);
  return std::to_chars(end, end + kDurationBound, record.Duration).ptr;
}

// Room for both words and the spaces after them in the code's and the number's columns.
std::size_t RecordLineFormatter::ShownLineBound() const {
  return 2 * (kCodeWidth + kNumberWidth + 16) + 2 * (datetime_.Bound() + kDateTimeWidth) +
         4 * kColumnSeparator.size() + kDurationBound;
}

// The columns of WriteLine, the strings and the double date-times left out: the characters
// come as words from the fields, the stamps split into days and milliseconds in integers.
// Records of other nibbles, a few at most, are decoded into strings first.
inline char* RecordLineFormatter::PutShownLine(const detail::ShownRecord& shown, char* dest) const {
  detail::ShownChars chars;
  if (!detail::DecimalCharsOf(shown, chars)) {
    detail::DecodeShown(shown, decoded_);
    return WriteLine(decoded_, dest);
  }
  char* end = PutCharsColumn<kCodeWidth>(dest, &chars.code, 1, chars.code_length);
  end = PutText(end, kColumnSeparator);
  end = PutCharsColumn<kNumberWidth>(end, chars.number, 2, chars.number_length);
  end = PutText(end, kColumnSeparator);
  end = PutDateTimeColumn(end, datetime_, detail::StampToMilliseconds(shown.start));
  end = PutText(end, kColumnSeparator);
  end =
      PutDateTimeColumn(end, datetime_, detail::StampToMilliseconds(shown.start + shown.duration));
  end = PutText(end, kColumnSeparator);
  return PutDuration(end, static_cast<std::int32_t>(shown.duration));
}

char* RecordLineFormatter::WriteShownLine(const detail::ShownRecord& shown, char* dest) const {
  return PutShownLine(shown, dest);
}

// One call for many lines: the line's writing is inlined into the loop.
void RecordLineFormatter::WriteShownLines(const detail::ShownRecord* shown, std::size_t count,
                                          char* dest, std::size_t* starts) const {
  char* end = dest;
  for (std::size_t j = 0; j < count; ++j) {
    starts[j] = static_cast<std::size_t>(end - dest);
    end = PutShownLine(shown[j], end);
    *end++ = '\n';
  }
  starts[count] = static_cast<std::size_t>(end - dest);
}

std::string RecordLineFormatter::Line(const DecodedRecord& record) const {
  std::string line;
  AppendLine(record, line);
  return line;
}

// A load needs only the length of each line. Where both date-time columns are exactly their
// width, the length follows from the number's and the duration's lengths; otherwise the line
// is made and counted.
std::size_t RecordLineFormatter::LineLength(const DecodedRecord& record) const {
  if (!fixed_datetimes_ || !IsRecordTime(record.StartTime) || !IsRecordTime(record.EndTime) ||
      !IsShortAscii(record.Code) || !IsShortAscii(record.Number)) {
    return FormattedLength(record);
  }
  return std::max(kCodeWidth, record.Code.size()) + std::max(kNumberWidth, record.Number.size()) +
         2 * kDateTimeWidth + 4 * kColumnSeparator.size() + DecimalLength(record.Duration);
}

std::size_t RecordLineFormatter::LineLength(const RawRecord& raw) const {
  if (!fixed_datetimes_) {
    DecodeRecord(raw, decoded_);
    return FormattedLength(decoded_);
  }
  return FixedWidthLineLength(NumberLength(raw), RecordDuration(raw));
}

// A load's loop: the fixed-width case asked once, the reading of each record inlined.
void RecordLineFormatter::LineLengths(std::span<const RawRecord> raws,
                                      std::int64_t* lengths) const {
  if (!fixed_datetimes_) {
    for (const RawRecord& raw : raws) *lengths++ = static_cast<std::int64_t>(LineLength(raw));
    return;
  }
  for (const RawRecord& raw : raws) {
    *lengths++ =
        static_cast<std::int64_t>(FixedWidthLineLength(NumberLength(raw), RecordDuration(raw)));
  }
}

std::size_t RecordLineFormatter::FormattedLength(const DecodedRecord& record) const {
  if (LineBound(record) > kLineBufferSize) return Utf16Length(Line(record));
  char line[kLineBufferSize];
  return Utf16Length(std::string_view(line, WriteLine(record, line)));
}

// A line holds the record's digit characters (0x30 to 0x3F), spaces, separators, the duration
// and two date-time texts, so it is ASCII whenever the date-time text always is.
bool RecordLinesAreAscii(const FormatSettings& settings) {
  return DateTimeTextFormatter(settings).AsciiOnly();
}

std::string FormatRecordLine(const DecodedRecord& record, const FormatSettings& settings) {
  return RecordLineFormatter(settings).Line(record);
}

}  // namespace tirview
