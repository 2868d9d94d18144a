// Lines written straight from packed records are the lines of the records' bytes decoded,
// byte for byte, and Find over such lines, a block's lines searched at once, finds what a search
// line by line finds.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "record/calendar.h"
#include "search/find_needle.h"
#include "search/find_scan.h"
#include "document/piece_table.h"
#include "record_files.h"
#include "store/record_store.h"
#include "record/shown_record.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview::detail {
namespace {

TEST(StampToMillisecondsTest, SplitsAStampAsTheDateTimeValueDoes) {
  // The ends of the range, the wrap of the shift, the shown midnights near 1970; then every
  // 65521st stamp (a prime, so the sample meets every time of day).
  std::vector<std::uint32_t> stamps = {0,          1,          0x7FFFFFFF, 0x80000000,
                                       0x80000001, 0xFFFFFFFF, 0xFFFFFFFE, 2147472847,
                                       2147472848, 2147472849, 75599,      75600,
                                       75601,      0xFFFFD5D0, 0xFFFFD5CF, 1709636829};
  for (std::uint64_t s = 7; s < (std::uint64_t{1} << 32); s += 65521)
    stamps.push_back(static_cast<std::uint32_t>(s));
  for (const std::uint32_t stamp : stamps) {
    const DayAndTime want = ToMilliseconds(RecordTimeToDateTime(static_cast<std::int32_t>(stamp)));
    const DayAndTime got = StampToMilliseconds(stamp);
    ASSERT_EQ(got.day, want.day) << stamp;
    ASSERT_EQ(got.time, want.time) << stamp;
  }
}

FormatSettings RussianLike() {
  return {.ShortDateFormat = "dd.MM.yyyy", .DateSeparator = ".", .LongTimeFormat = "hh:mm:ss"};
}

// Settings of every kind the writer meets: fixed-width ASCII, 12-hour clocks with markers of
// either case and in front, dates of varying width, month names beyond ASCII and beyond
// U+FFFF, a date showing the time and a time showing the date (no table of minutes), no time
// at all, and a date longer than any line buffer.
std::vector<FormatSettings> WriterSettings() {
  FormatSettings capital_front;
  capital_front.LongTimeFormat = BuildLongTimePattern(false, true, true);
  capital_front.TimeAMString = "AM";
  capital_front.TimePMString = "PM";
  FormatSettings long_names;
  long_names.ShortDateFormat = "dddd, mmmm d, yyyy";
  FormatSettings russian_months = RussianLike();
  russian_months.ShortDateFormat = "d mmmm yyyy";
  russian_months.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                   "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  FormatSettings astral;
  astral.ShortDateFormat = "mmm d yyyy";
  astral.ShortMonthNames.fill("\xF0\x9F\x93\x9E");
  FormatSettings date_with_time = RussianLike();
  date_with_time.ShortDateFormat = "dd.mm.yy hh:nn";
  FormatSettings time_with_date = RussianLike();
  time_with_date.LongTimeFormat = "hh:nn:ss d";
  FormatSettings date_only = RussianLike();
  date_only.LongTimeFormat = "";
  FormatSettings huge = RussianLike();
  for (int i = 0; i < 120; ++i) huge.ShortDateFormat += " dddd";
  return {FormatSettings{}, RussianLike(),  capital_front,  long_names, russian_months,
          astral,           date_with_time, time_with_date, date_only,  huge};
}

ShownRecord Shown(std::uint32_t code, std::uint64_t number, unsigned digits, bool decimal,
                  std::uint32_t start, std::uint32_t duration) {
  return {code, number, static_cast<std::uint8_t>(digits), decimal, start, duration};
}

// Every kind of code and number, stamps at the edges and durations of every length and sign.
std::vector<ShownRecord> EdgeShownRecords() {
  std::vector<ShownRecord> records;
  // Short codes, those of 8 and four digits too (no bytes give them), long codes, nibbles.
  const std::uint32_t codes[] = {0, 12345, 79999, 80000, 89999, 99999, kLongCodes,
                                 kLongCodes + 1, kLongCodes + 999'999, kCodeNibbles,
                                 kCodeNibbles + 0xABCDE, kCodeNibbles + 0xFFFFFFF};
  for (const std::uint32_t code : codes) records.push_back(Shown(code, 5, 1, true, 1709636829, 60));
  std::uint64_t nines = 0;
  for (unsigned digits = 0; digits <= 16; ++digits) {
    records.push_back(Shown(12345, nines, digits, true, 1709636829, 7));
    records.push_back(Shown(kLongCodes + 7, 0, digits, true, 1709636829, 7));
    const std::uint64_t nibbles = digits == 0 ? 0 : 0xFEDCBA9876543210ull >> (4 * (16 - digits));
    records.push_back(Shown(12345, nibbles, digits, false, 1709636829, 7));
    nines = nines * 10 + 9;
  }
  const std::uint32_t stamps[] = {0,          0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                  2147472848, 75600,      75599,      0xFFFFD5D0};
  const std::uint32_t durations[] = {0,          1,           9,          10,         9999,
                                     99'999'999, 100'000'000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (const std::uint32_t start : stamps) {
    for (const std::uint32_t duration : durations)
      records.push_back(Shown(kLongCodes + 123456, 1234567, 7, true, start, duration));
  }
  return records;
}

// Records mostly of the kinds ShownOf gives: decimal ones, some of nibbles, stamps anywhere or
// a few days apart, durations mostly short.
ShownRecord RandomShown(std::mt19937_64& random) {
  ShownRecord shown;
  const unsigned kind = random() % 8;
  shown.code = kind == 0  ? kCodeNibbles + static_cast<std::uint32_t>(random() % (1u << 28))
               : kind < 4 ? kLongCodes + static_cast<std::uint32_t>(random() % 1'000'000)
                          : static_cast<std::uint32_t>(random() % 100'000);
  shown.digits = static_cast<std::uint8_t>(random() % 17);
  shown.decimal = random() % 8 != 0;
  std::uint64_t limit = 1;
  for (unsigned d = 0; d < shown.digits; ++d) limit *= shown.decimal ? 10 : 16;
  shown.number = limit == 0 ? random() : random() % limit;  // 16 nibbles: any 64 bits
  shown.start = random() % 2 == 0 ? static_cast<std::uint32_t>(random())
                                  : 1709596800u + static_cast<std::uint32_t>(random() % 400'000);
  shown.duration = random() % 4 == 0 ? static_cast<std::uint32_t>(random())
                                     : static_cast<std::uint32_t>(random() % 7200);
  return shown;
}

void ExpectWritesTheDecodedLines(const RecordLineFormatter& formatter,
                                 const std::vector<ShownRecord>& records) {
  const RecordLineFormatter reference(formatter.Settings());
  const std::size_t bound = formatter.ShownLineBound();
  std::vector<char> lines((bound + 1) * kBlockRecords);
  std::vector<std::size_t> starts(kBlockRecords + 1);
  DecodedRecord decoded;
  for (std::size_t first = 0; first < records.size(); first += kBlockRecords) {
    const std::size_t count = std::min<std::size_t>(kBlockRecords, records.size() - first);
    formatter.WriteShownLines(&records[first], count, lines.data(), starts.data());
    for (std::size_t j = 0; j < count; ++j) {
      const ShownRecord& shown = records[first + j];
      // The record's bytes, decoded the long way: no part of the writer's arithmetic.
      DecodeRecord(RawOf(shown), decoded);
      const std::string want = reference.Line(decoded);
      std::vector<char> single(bound);
      char* end = formatter.WriteShownLine(shown, single.data());
      ASSERT_EQ(std::string(single.data(), end), want)
          << "record " << first + j << ": code " << shown.code << ", number " << shown.number
          << " of " << int{shown.digits} << (shown.decimal ? " digits" : " nibbles") << ", start "
          << shown.start << ", duration " << shown.duration;
      ASSERT_EQ(std::string(lines.data() + starts[j], lines.data() + starts[j + 1]), want + "\n")
          << "record " << first + j;
    }
  }
}

TEST(ShownLineTest, EveryEdgeRecordGivesTheLineOfItsDecodedRecord) {
  for (const FormatSettings& settings : WriterSettings()) {
    SCOPED_TRACE(settings.ShortDateFormat.substr(0, 40) + " " + settings.LongTimeFormat);
    ExpectWritesTheDecodedLines(RecordLineFormatter(settings), EdgeShownRecords());
  }
}

TEST(ShownLineTest, RandomRecordsGiveTheLinesOfTheirDecodedRecords) {
  std::mt19937_64 random(61);
  for (const FormatSettings& settings : WriterSettings()) {
    SCOPED_TRACE(settings.ShortDateFormat.substr(0, 40) + " " + settings.LongTimeFormat);
    std::vector<ShownRecord> records;
    for (int i = 0; i < 30'000; ++i) records.push_back(RandomShown(random));
    ExpectWritesTheDecodedLines(RecordLineFormatter(settings), records);
  }
}

// Records from their bytes too: whatever 44 bytes hold, the shown part writes their line.
TEST(ShownLineTest, RandomBytesGiveTheLinesOfTheirRecords) {
  std::mt19937_64 random(62);
  std::vector<ShownRecord> records;
  for (int i = 0; i < 20'000; ++i) {
    RawRecord raw;
    for (auto& byte : raw.bytes) byte = static_cast<std::uint8_t>(random());
    records.push_back(ShownOf(raw));
  }
  for (const FormatSettings& settings : WriterSettings())
    ExpectWritesTheDecodedLines(RecordLineFormatter(settings), records);
}

// Record i of the scan fixture: mostly plain records, and in every block some at the edges
// the sieves must not miss: stamps about a shown midnight (the stored instant plus 3 hours)
// and noon, an end before its start, a short code that starts with 8, a long number; in a
// few blocks a number showing ':' (its nibble 0xA), as a time of day does.
RawRecord ScanRecord(std::uint32_t i) {
  RawRecord raw = testing::MakeRecord(i * 7);
  constexpr std::int32_t kShownMidnight = 1709672400;  // 06.03.2024 00:00:00 as shown
  const std::int32_t near = static_cast<std::int32_t>(i / 16 % 7) - 3;
  const std::int32_t start = ReadTimeStamp(raw, kStartStampOffset);
  switch (i % 16) {
    case 3:
      WriteTimeStamp(raw, kStartStampOffset, kShownMidnight + near);
      WriteTimeStamp(raw, kEndStampOffset, kShownMidnight + near + 70);
      break;
    case 5:
      WriteTimeStamp(raw, kStartStampOffset, kShownMidnight + 43200 + near);
      WriteTimeStamp(raw, kEndStampOffset, kShownMidnight + 86400);
      break;
    case 7:
      WriteTimeStamp(raw, kEndStampOffset, start - 1000);
      break;
    case 11:
      WriteDigits(raw, kCodeOffset, kCodePositions, "8" + std::to_string(1000 + i));
      break;
    case 13:  // a number of fourteen digits, more than a code or a duration shows
      WriteDigits(raw, kNumberOffset, kNumberPositions, "31415926" + std::to_string(100000 + i));
      break;
    default:
      break;
  }
  if (i % 200 == 9) WriteDigits(raw, kNumberOffset, kNumberPositions, "12:34" + std::to_string(i));
  return raw;
}

// A store of records under three settings, packed a block at a time, the last records left
// unpacked, and a table over it with lines taken out of a block's middle and lines repeated
// elsewhere: spans start and end anywhere within blocks.
struct ScanFixture {
  RecordStore store{1};
  PieceTable table{store};
  std::vector<std::u16string> lines;  // every line rendered alone, by the usual way

  ScanFixture() {
    FormatSettings markers;  // 12-hour clock, letters in both cases
    markers.TimeAMString = "AM";
    markers.TimePMString = "pm";
    FormatSettings months = RussianLike();  // Cyrillic month names, of varying width
    months.ShortDateFormat = "d mmm yyyy";
    months.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                              "июл", "авг", "сен", "окт", "ноя", "дек"};
    FormatSettings kelvin;  // a marker that folds to ASCII
    kelvin.TimeAMString = "\u212A";
    kelvin.TimePMString = "\u212A";
    const std::pair<FormatSettings, std::uint32_t> loads[] = {
        {RussianLike(), 300}, {markers, 200}, {months, 150}, {kelvin, 130}};
    std::uint32_t i = 0;
    for (const auto& [settings, count] : loads) {
      const auto formatter = std::make_shared<const RecordLineFormatter>(settings);
      std::int64_t chars = 0;
      const std::uint32_t first = i;
      for (; i < first + count; ++i)
        chars += store.Append(ScanRecord(i), formatter) + 1;
      store.Settle();
      table.AppendRecordLines(first, count, chars);
    }
    table.Swap(130, 5, {});
    table.Swap(700, 0, table.Lines(60, 75));
    table.Swap(20, 3, table.Lines(500, 510));
    // The last line, empty, is no record's.
    RecordRenderer renderer(store);
    for (std::int64_t line = 0; line + 1 < table.LineCount(); ++line) {
      const PieceTable::Spot spot = table.Locate(line);
      const auto record = static_cast<std::uint64_t>(table.PieceAt(spot.piece).first + spot.line);
      lines.emplace_back(renderer.Utf16(record));
    }
  }
};

// The first match of lines [first, last) in the order of the search, each line rendered alone
// and searched in UTF-16.
std::optional<TextRange> ScanLineByLine(const ScanFixture& fixture, const FindNeedle& needle,
                                        std::int64_t first, std::int64_t last, bool forward) {
  for (std::int64_t n = 0; n < last - first; ++n) {
    const std::int64_t line = forward ? first + n : last - 1 - n;
    const std::size_t at = needle.In(fixture.lines[static_cast<std::size_t>(line)], forward);
    if (at == std::u16string_view::npos) continue;
    const auto column = static_cast<std::int64_t>(at);
    return TextRange{{line, column}, {line, column + needle.Length()}};
  }
  return std::nullopt;
}

TEST(LineScannerTest, FindsInSpansOfRecordLinesWhatALineByLineSearchFinds) {
  const ScanFixture fixture;
  const auto lines = static_cast<std::int64_t>(fixture.lines.size());
  const std::u16string needles[] = {
      u"0 | 1",  u"| 3", u"2024 1", u"PM",    u"am",     u"МАР", u"мар 2024",
      u"\u212A", u"k",   u"K 3",    u"3 | 4", u"Звонок", u"zzz", std::u16string(1, u'\xD83D'),
      // Digits alone, longer than a date's: in codes, numbers and durations only.
      u"12343", u"81011", u"0070000", u"00000", u"12345678901234567", u"14159261001",
      u"31415926100093", u"00000000000",
      // Dates and times: the date alone at midnight and its padding, a needle across the date
      // and the time, times of day on 24-hour and 12-hour clocks, a number showing ':'.
      u"06.03.2024 ", u"06.03.2024  ", u"2024 00:00:0", u"23:59:5", u"12:00:0", u"12:34",
      u" 12:34", u"/6/24 12", u"59 pm", u"1 AM", u"00:00 ", u"  ",
      // Within the date, up to the column's last space, in a duration across midnight.
      u".03.20", u"/6/2", u":59  ", u"43201"};
  const std::int64_t edges[] = {0, 1, 63, 64, 65, 127, 130, 200, 301, 499, 640, 700, 712, lines};
  for (const std::u16string& text : needles) {
    for (const bool case_sensitive : {false, true}) {
      const FindNeedle needle(text, case_sensitive);
      for (const bool forward : {true, false}) {
        // One scanner for every range, as a search keeps it: what it rendered for one range
        // serves the next.
        LineScanner scanner(fixture.table, needle, true);
        for (const std::int64_t first : edges) {
          for (const std::int64_t last : edges) {
            if (first >= last) continue;
            SCOPED_TRACE(::testing::Message() << "lines " << first << " to " << last
                                              << (forward ? " forward" : " backward")
                                              << (case_sensitive ? ", case matched" : ""));
            const auto want = ScanLineByLine(fixture, needle, first, last, forward);
            const auto got = scanner.Scan(first, last, forward);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (got) {
              EXPECT_EQ(*got, *want);
            }
          }
        }
      }
    }
  }
}

// A filter scans on from each matching line: every matching line is met, none twice.
TEST(LineScannerTest, ScanningOnFromEachMatchMeetsEveryMatchingLine) {
  const ScanFixture fixture;
  const auto lines = static_cast<std::int64_t>(fixture.lines.size());
  for (const std::u16string text : {u"| 1", u"pm", u"мар", u"k", u"00000", u"06.03.2024 ", u":0",
                                    u"14159261001", u"31415926100093"}) {
    const FindNeedle needle(text, false);
    LineScanner scanner(fixture.table, needle, true);
    std::vector<std::int64_t> want;
    std::vector<std::int64_t> got;
    for (std::int64_t line = 0; line < lines; ++line)
      if (ScanLineByLine(fixture, needle, line, line + 1, true)) want.push_back(line);
    for (std::int64_t line = 0; line < lines;) {
      const auto found = scanner.Scan(line, lines, true);
      if (!found) break;
      got.push_back(found->begin.line);
      line = found->begin.line + 1;
    }
    EXPECT_EQ(got, want);
    EXPECT_FALSE(want.empty()) << want.size();
  }
}

}  // namespace
}  // namespace tirview::detail
