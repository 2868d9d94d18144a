/*
 * Checks how a decoded record becomes one line of text: code, number, start and end in padded
 * columns, then the duration, joined by " | ". Records come from chosen stamps or from raw bytes
 * passed through DecodeRecord, and the result is held against literal lines, a slow reassembly
 * from simpler helpers, or the measured length of the line itself. The one-off function and the
 * reusable formatter have to agree on the text, and the length computed without a line has to
 * match the line that is then made. The generators have fixed seeds, so a failing record comes up
 * again on the next run.
 */
#include "tirview/core/record/record_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tirview/core/record/datetime_format.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

// Day-first dates with dots and a 24-hour clock. The short month names stay out of sight under
// this numeric pattern; tests that need Cyrillic text in a column set ShortDateFormat to one with
// mmm.
FormatSettings RussianLike() {
  FormatSettings s{
      .ShortDateFormat = "dd.MM.yyyy", .DateSeparator = ".", .LongTimeFormat = "hh:mm:ss"};
  s.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                       "июл", "авг", "сен", "окт", "ноя", "дек"};
  return s;
}

// Stamps are seconds shown three hours ahead of UTC: 0 reads 03:00:00 on 1 January 1970, and
// 75600, which is 21 hours, reads midnight of the next day. The duration is passed separately and
// not computed, so a case can pair any duration with any two times.
DecodedRecord Record(std::string code, std::string number, std::int32_t start, std::int32_t end,
                     std::int32_t duration) {
  return {std::move(code), std::move(number), RecordTimeToDateTime(start),
          RecordTimeToDateTime(end), duration};
}

// The stamp is 11:07:09 UTC; the three-hour shift gives the time shown.
constexpr std::int32_t kTuesdayAfternoon = 1709636829;  // shown as 2024-03-05 14:07:09

struct LineCase {
  const char* what;
  FormatSettings settings;
  DecodedRecord record;
  std::string line;
};

// The code is padded to 10 characters, the number to 16 and each time to 20, while the duration
// ends the line unpadded. So 12345 gets five spaces before the separator, and "3/5/24 2:07:09 pm",
// 17 characters long, gets three.
TEST(RecordLineTest, ColumnsArePaddedAndJoined) {
  const std::vector<LineCase> cases = {
      {"five-character code, short number, default settings", FormatSettings{},
       Record("12345", "0123456789", kTuesdayAfternoon, kTuesdayAfternoon + 3600, 3600),
       "12345      | 0123456789      | 3/5/24 2:07:09 pm    | 3/5/24 3:07:09 pm    | 3600"},
      {"seven-character code, 16-digit number, date alone at midnight", RussianLike(),
       Record("8123456", "1234567890123456", 0, 75600, 75600),
       "8123456    | 1234567890123456 | 01.01.1970 03:00:00  | 02.01.1970           | 75600"},
      {"empty number, negative duration", RussianLike(), Record("?????", "", 75600, 75599, -1),
       "?????      |                 | 02.01.1970           | 01.01.1970 23:59:59  | -1"},
      {"smallest duration shown in full", FormatSettings{},
       Record("00000", "1", 0, INT32_MIN, INT32_MIN),
       "00000      | 1               | 1/1/70 3:00:00 am    | 12/13/01 11:45:52 pm | "
       "-2147483648"},
      {"largest duration", FormatSettings{}, Record("00000", "1", 0, 0, INT32_MAX),
       "00000      | 1               | 1/1/70 3:00:00 am    | 1/1/70 3:00:00 am    | "
       "2147483647"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(FormatRecordLine(c.record, c.settings), c.line) << c.what;
    // The formatter prepared once from the settings takes its own route to the text, so it is held
    // to the same literal.
    EXPECT_EQ(RecordLineFormatter(c.settings).Line(c.record), c.line) << c.what;
  }
}

// A column width is a minimum. The 20-digit number overruns its 16 places and the long dates their
// 20, and the separators simply move right.
TEST(RecordLineTest, LongValuesAreNeverCut) {
  FormatSettings wordy;
  wordy.ShortDateFormat = "dddd, mmmm d, yyyy";
  const DecodedRecord record =
      Record("8123456", "12345678901234567890", kTuesdayAfternoon, kTuesdayAfternoon, 0);
  EXPECT_EQ(FormatRecordLine(record, wordy),
            "8123456    | 12345678901234567890 | Tuesday, March 5, 2024 2:07:09 pm | "
            "Tuesday, March 5, 2024 2:07:09 pm | 0");
}

// "5 мар 2024 14:07:09" has 19 characters but 22 bytes in UTF-8. Counted in characters it needs
// one space to reach 20; counted in bytes it would get none and the columns would drift.
TEST(RecordLineTest, PaddingCountsCharactersNotBytes) {
  FormatSettings settings = RussianLike();
  settings.ShortDateFormat = "d mmm yyyy";
  const DecodedRecord record = Record("12345", "", kTuesdayAfternoon, 75600, 0);
  EXPECT_EQ(FormatRecordLine(record, settings),
            "12345      |                 | 5 мар 2024 14:07:09  | 2 янв 1970           | 0");
}

// Offsets and bytes are written out literally, without WriteDigits or WriteTimeStamp, so a mistake
// shared by the writing helpers and the decoder cannot cancel out.
TEST(RecordLineTest, DecodedBytesBecomeALine) {
  RawRecord raw;
  // The low half of a byte comes first: 0x21 gives 1 then 2, and 0xF5 gives 5 followed by a
  // filler.
  const std::vector<std::uint8_t> code = {0x21, 0x43, 0xF5, 0xFF};
  // Nine bytes hold 18 digits, yet the line shows 16: the last byte, 0x87, does not appear.
  const std::vector<std::uint8_t> number = {0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87};
  // The high 16-bit half comes first, each half with its low byte first: 1 * 65536 + 2 = 65538.
  // With a start of 0 that is also the duration, and 18:12:18 plus three hours gives 21:12:18.
  const std::vector<std::uint8_t> end = {0x01, 0x00, 0x02, 0x00};  // 65538
  const std::vector<std::uint8_t> start = {0x00, 0x00, 0x00, 0x00};
  for (std::size_t i = 0; i < 4; ++i) raw.bytes[12 + i] = code[i];
  for (std::size_t i = 0; i < 9; ++i) raw.bytes[19 + i] = number[i];
  for (std::size_t i = 0; i < 4; ++i) raw.bytes[28 + i] = end[i];
  for (std::size_t i = 0; i < 4; ++i) raw.bytes[32 + i] = start[i];
  EXPECT_EQ(FormatRecordLine(DecodeRecord(raw), RussianLike()),
            "12345      | 1234567890123456 | 01.01.1970 03:00:00  | 01.01.1970 21:12:18  | 65538");
}

TEST(RecordLineFormatterTest, AppendsToWhatIsThereAndReusesTheBuffer) {
  const RecordLineFormatter formatter(RussianLike());
  const DecodedRecord record = Record("12345", "77", 0, 60, 60);
  std::string out = "head:";
  formatter.AppendLine(record, out);
  EXPECT_EQ(out.substr(0, 5), "head:");
  EXPECT_EQ(out.substr(5), formatter.Line(record));

  // The longest line here is 81 characters, well under the 512 reserved, and clear() keeps the
  // capacity. An unchanged data pointer therefore shows that appending did not move the string to
  // a new buffer.
  out.clear();
  out.reserve(512);
  const char* buffer = out.data();
  for (std::int32_t i = 0; i < 1000; ++i) {
    out.clear();
    formatter.AppendLine(Record("8123456", "1234567890123456", i * 4000, i * 4001, i), out);
    ASSERT_EQ(out.data(), buffer);
  }
}

// The same line assembled the slow way, from the one-off helpers.
std::string SlowLine(const DecodedRecord& r, const FormatSettings& s) {
  // The braces accept a width constant only if its value fits an int.
  std::string line = PadRight(" ", r.Code, int{kCodeWidth});
  line += " | " + PadRight(" ", r.Number, int{kNumberWidth});
  line += " | " + PadRight(" ", DateTimeToText(r.StartTime, s), int{kDateTimeWidth});
  line += " | " + PadRight(" ", DateTimeToText(r.EndTime, s), int{kDateTimeWidth});
  line += " | " + std::to_string(r.Duration);
  return line;
}

TEST(RecordLineFormatterTest, MatchesSlowAssemblyOnRandomRecords) {
  std::mt19937 rng(44);
  std::uniform_int_distribution<int> byte(0, 255);
  // Up to 90 days in seconds. Added to 1700000000 it stays inside the signed 32-bit range.
  std::uniform_int_distribution<std::int32_t> spread(0, 90 * 86400);
  FormatSettings twelve_front;
  twelve_front.LongTimeFormat = BuildLongTimePattern(true, true, true);
  for (const FormatSettings& settings : {FormatSettings{}, RussianLike(), twelve_front}) {
    const RecordLineFormatter formatter(settings);
    for (int n = 0; n < 500; ++n) {
      RawRecord raw;
      for (auto& b : raw.bytes) b = static_cast<std::uint8_t>(byte(rng));
      const bool recent = n % 2 == 0;  // half within a few months, half anywhere
      if (recent) {
        const auto start = static_cast<std::uint32_t>(1700000000 + spread(rng));
        const std::uint32_t end = start + static_cast<std::uint32_t>(spread(rng) % 7200);
        WriteTimeStamp(raw, kStartStampOffset, static_cast<std::int32_t>(start));
        WriteTimeStamp(raw, kEndStampOffset, static_cast<std::int32_t>(end));
      }
      const DecodedRecord record = DecodeRecord(raw);
      const std::string expected = SlowLine(record, settings);
      ASSERT_EQ(formatter.Line(record), expected);
      ASSERT_EQ(FormatRecordLine(record, settings), expected);
      // WriteLine returns the end of what it wrote, so the bound may be larger than the line; only
      // the part up to that end is compared.
      std::vector<char> room(formatter.LineBound(record));  // exactly the room promised
      const char* end = formatter.WriteLine(record, room.data());
      ASSERT_EQ(std::string(static_cast<const char*>(room.data()), end), expected);
    }
  }
}

// Settings whose date-time columns are always exactly 20 wide, and settings where they are
// not: longer, shorter or counted in characters other than bytes.
std::vector<FormatSettings> LengthSettings() {
  FormatSettings twelve_front;
  twelve_front.LongTimeFormat = BuildLongTimePattern(true, true, true);
  FormatSettings long_names;
  long_names.ShortDateFormat = "dddd, mmmm d, yyyy";
  FormatSettings cyrillic = RussianLike();
  cyrillic.ShortDateFormat = "d mmm yyyy";
  FormatSettings astral;
  astral.ShortDateFormat = "mmm d yyyy";
  // Four bytes make one character that takes two UTF-16 units, so counts of bytes, characters and
  // units all differ.
  astral.ShortMonthNames.fill("\xF0\x9F\x93\x9E");
  // "12/13/01 11:45:52 pm" is exactly 20 characters; with "am." a morning time of the same shape
  // takes 21.
  FormatSettings one_over;  // 21 characters at the widest
  one_over.TimeAMString = "am.";
  FormatSettings date_only = RussianLike();
  date_only.LongTimeFormat = "";
  return {FormatSettings{}, RussianLike(), twelve_front, long_names,
          cyrillic,         astral,        one_over,     date_only};
}

// Stamps at the ends of the range and around midnight as well as anywhere.
std::int32_t SomeStamp(std::mt19937& rng) {
  // 10800 seconds is the three-hour shift. -10800 shows as midnight, where the time part drops
  // out, and -10799 is one second past it.
  static const std::vector<std::int32_t> edges = {
      INT32_MIN, INT32_MAX, INT32_MIN + 10800, INT32_MAX - 10800, -10800, -10799, 0};
  // The draw has 15 outcomes for 7 edges, so a little under half the stamps are edges and the rest
  // come from the whole range.
  std::uniform_int_distribution<std::size_t> pick(0, 2 * edges.size());
  const std::size_t k = pick(rng);
  if (k < edges.size()) return edges[k];
  return std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(rng);
}

// Both LineLength overloads, for raw bytes and for a decoded record, must give the number of
// UTF-16 units in the finished line.
TEST(RecordLineFormatterTest, LineLengthIsTheLengthOfTheLine) {
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const FormatSettings& settings : LengthSettings()) {
    SCOPED_TRACE(settings.ShortDateFormat + " " + settings.LongTimeFormat);
    const RecordLineFormatter formatter(settings);
    for (int n = 0; n < 2000; ++n) {
      RawRecord raw;
      for (auto& b : raw.bytes) b = static_cast<std::uint8_t>(byte(rng));
      if (n % 2 == 0) {
        WriteTimeStamp(raw, kStartStampOffset, SomeStamp(rng));
        WriteTimeStamp(raw, kEndStampOffset, SomeStamp(rng));
      }
      const DecodedRecord record = DecodeRecord(raw);
      const std::size_t expected = Utf16Length(formatter.Line(record));
      ASSERT_EQ(formatter.LineLength(raw), expected) << formatter.Line(record);
      ASSERT_EQ(formatter.LineLength(record), expected) << formatter.Line(record);
    }
  }
}

// Decoded records that no 44 bytes give: the length still comes out right.
TEST(RecordLineFormatterTest, LineLengthOfFieldsNoRecordHolds) {
  // The times lie far outside the stamp range, just past either end of it, or are not a number.
  // The codes and numbers overrun their columns, are empty, or have more bytes than characters. No
  // literal text is expected: the length only has to agree with the line the formatter makes.
  const DateTime in_range = RecordTimeToDateTime(kTuesdayAfternoon);
  const std::vector<DecodedRecord> records = {
      {"12345", "1", -700000.25, in_range, 5},
      {"12345", "1", in_range, 3e6, 5},
      {"12345", "1", std::nan(""), in_range, 5},
      {"12345", "1", FirstRecordTime() - 1e-9, LastRecordTime() + 1e-9, 5},
      {"1234567890123", "12345678901234567", in_range, in_range, -2},
      {"кодкод", "номер", in_range, in_range, 0},
      {"", "", in_range, in_range, INT32_MIN},
  };
  for (const FormatSettings& settings : LengthSettings()) {
    const RecordLineFormatter formatter(settings);
    for (const DecodedRecord& record : records) {
      EXPECT_EQ(formatter.LineLength(record), Utf16Length(formatter.Line(record)))
          << formatter.Line(record);
    }
  }
}

}  // namespace
}  // namespace tirview
