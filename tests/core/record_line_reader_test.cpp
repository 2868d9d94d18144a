// Lines read back into the fields they show: every line a formatter makes, and typed ones.
#include "tirview/core/record/record_line_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tirview/core/record/record_line.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

FormatSettings Russian() {
  return FormatSettings{.ShortDateFormat = "dd.MM.yyyy",
                        .DateSeparator = ".",
                        .LongTimeFormat = "H:mm:ss"};
}

FormatSettings Cyrillic() {
  FormatSettings s{.ShortDateFormat = "d mmmm yyyy", .LongTimeFormat = "AMPM hh:mm:ss"};
  s.LongMonthNames = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                      "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  s.TimeAMString = "ДП";
  s.TimePMString = "ПП";
  return s;
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  AppendUtf16(utf8, out);
  return out;
}

std::string Utf8(std::u16string_view utf16) {
  std::string out;
  AppendUtf8(utf16, out);
  return out;
}

TEST(RecordLineReaderTest, EveryLineAFormatterMakesReadsBackToItsFields) {
  // Stamps across midnight and noon, 1901 to 2038 (two-digit years on both sides of 2000),
  // negative and extreme durations, codes of 5 and 7 characters, empty and 16-digit numbers.
  const std::vector<std::int32_t> starts = {INT32_MIN + 20000, -10800, 0, 75600, 32400, 43199,
                                            43200, 1700000000, 2147400000};
  const std::vector<DecodedRecord> shapes = {
      {"12345", "", 0, 0, 0},
      {"8123456", "1234567890123456", 0, 0, -59},
      {"1:;<=", "9>?", 0, 0, INT32_MIN},
      {"00000", "0", 0, 0, INT32_MAX},
  };
  for (const FormatSettings& settings : {FormatSettings{}, Russian(), Cyrillic()}) {
    SCOPED_TRACE(settings.ShortDateFormat);
    const RecordLineReader reader(settings);
    for (const std::int32_t start : starts) {
      for (DecodedRecord record : shapes) {
        record.StartTime = RecordTimeToDateTime(start);
        record.EndTime = RecordTimeToDateTime(start + 3599);
        const std::string line = FormatRecordLine(record, settings);
        SCOPED_TRACE(line);
        const std::optional<DecodedRecord> read = reader.Read(Utf16(line));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Code, record.Code);
        EXPECT_EQ(read->Number, record.Number);
        EXPECT_EQ(read->Duration, record.Duration);
        // The same line again: the times are the shown ones, to the second.
        EXPECT_EQ(FormatRecordLine(*read, settings), line);
      }
    }
  }
}

TEST(RecordLineReaderTest, LinesOfAnotherFormAreNotRecords) {
  const RecordLineReader reader(Russian());
  const char16_t* good = u"12345      | 79161234567     | 18.12.2026 15:00:00  | 18.12.2026 15:01:00  | 60";
  ASSERT_TRUE(reader.Read(good).has_value());
  const std::vector<const char16_t*> lines = {
      u"",
      u"just text",
      u"12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00",             // four columns
      u"12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | 60 | 1",    // six
      u"1234 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | 60",         // short code
      u"12a45 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | 60",        // not a digit
      u"12345 | 7916 | 31.11.2026 15:00:00 | 18.12.2026 15:01:00 | 60",        // no such day
      u"12345 | 7916 | 18.12.2026 24:00:00 | 18.12.2026 15:01:00 | 60",        // no such hour
      u"12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01 | 60",           // no seconds
      u"12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | 6O",        // a letter O
      u"12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | 2147483648",  // past 32 bits
      u"12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | +60",
      u" 12345 | 7916 | 18.12.2026 15:00:00 | 18.12.2026 15:01:00 | 60",       // space in front
  };
  for (const char16_t* line : lines) {
    SCOPED_TRACE(Utf8(line));
    EXPECT_FALSE(reader.Read(line).has_value());
  }
  // A date alone is midnight; the duration is the one shown, whatever the times say.
  const auto midnight =
      reader.Read(u"12345 | 7916 | 18.12.2026 | 18.12.2026 00:00:05 | -7");
  ASSERT_TRUE(midnight.has_value());
  EXPECT_EQ(midnight->StartTime, *DayNumber(2026, 12, 18));
  EXPECT_EQ(midnight->Duration, -7);
}

}  // namespace
}  // namespace tirview
