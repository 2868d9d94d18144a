/*
 * Checks the filter that collects the numbers of the lines holding a needle and sums their
 * durations, along with the summary text and the reader of a line's duration. Small cases use a
 * document of 30 record lines followed by typed ones, since both kinds must be matched and summed
 * alike. The large case works out its answer with Line and LineDuration, one line at a time, so
 * LineDuration, which has its own table at the end, is part of the yardstick.
 */
#include "tirview/core/search/document_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plain_document.h"
#include "record_files.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

using testing::MakeRecord;

// Records 0 to 29 (record i lasts i % 500 seconds, its code ends in i % 10), then typed lines.
void Fill(TextDocument& doc) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  for (std::uint32_t i = 0; i < 30; ++i) doc.AppendRecord(MakeRecord(i), formatter);
  doc.Replace({doc.End(), doc.End()},
              u"call 12343 by hand\n"
              u"12343      | 555 | start | end | 100\n"
              u"Бета\n"
              u"бета | 1 | 2 | 3 | -7");
}

TEST(FilterLinesTest, KeepsMatchingLinesAndSumsTheirDurations) {
  struct Case {
    const char* name;
    std::u16string needle;
    bool case_sensitive;
    std::vector<std::int64_t> lines;
    std::int64_t duration;
  };
  const Case cases[] = {
      {"record lines and typed ones", u"12343", false, {3, 13, 23, 30, 31}, 3 + 13 + 23 + 100},
      {"either case", u"БЕТА", false, {32, 33}, -7},
      {"case box", u"Бета", true, {32}, 0},
      {"case box, other case", u"бета", true, {33}, -7},
      {"nothing", u"no such text", false, {}, 0},
      {"empty", u"", false, {}, 0},
      {"a line break", u"a\nb", false, {}, 0},
  };
  TextDocument doc;
  Fill(doc);
  for (const Case& c : cases) {
    const auto result = FilterLines(doc, c.needle, c.case_sensitive, 0, doc.LineCount());
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->lines, c.lines) << c.name;
    EXPECT_EQ(result->duration, c.duration) << c.name;
  }
}

TEST(FilterLinesTest, ARangeOfLinesOnly) {
  TextDocument doc;
  Fill(doc);
  const auto result = FilterLines(doc, u"12343", false, 10, 25);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lines, (std::vector<std::int64_t>{13, 23}));
  EXPECT_EQ(result->duration, 36);
  // A range wholly past the last line is allowed and still gives a result, only an empty one.
  EXPECT_TRUE(FilterLines(doc, u"12343", false, 40, 99)->lines.empty());
}

// Large enough to be shared between threads and to call back: the same lines as one line at
// a time, in order, whether a needle is matched on the rendered line or, digits alone longer
// than any run of digits in a date, on the record's fields; and an abandoned filter gives
// nothing. The second load's dates show Cyrillic month names, the third's runs of eight digits.
TEST(FilterLinesTest, ALargeDocumentMatchesTheLineByLineAnswer) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  const auto long_dates = std::make_shared<const RecordLineFormatter>(
      FormatSettings{.ShortDateFormat = "yyyymmdd", .LongTimeFormat = "hhnnss"});
  FormatSettings cyrillic{.ShortDateFormat = "d mmm yyyy"};
  cyrillic.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                              "июл", "авг", "сен", "окт", "ноя", "дек"};
  const auto month_names = std::make_shared<const RecordLineFormatter>(cyrillic);
  TextDocument doc;
  constexpr std::uint32_t kRecords = 600'000;
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    const SharedLineFormatter& of =
        i < 500'000 ? formatter : i < 550'000 ? month_names : long_dates;
    doc.AppendRecord(MakeRecord(i), of);
  }
  doc.Replace({{5, 0}, {5, 0}}, u"77 typed in 20240, окт\n");
  for (const std::u16string needle : {u"77", u"7777", u"12347", u"202403", u"0240", u"окт"}) {
    std::vector<std::int64_t> expected;
    std::int64_t duration = 0;
    for (std::int64_t line = 0; line < doc.LineCount(); ++line) {
      const std::u16string text = doc.Line(line);
      // This comparison minds the case while the filter below does not; they agree because the
      // needles are digits or lower-case letters that the document shows in the same case.
      if (text.find(needle) == std::u16string::npos) continue;
      expected.push_back(line);
      duration += LineDuration(text).value_or(0);
    }
    int calls = 0;
    const auto result = FilterLines(doc, needle, false, 0, doc.LineCount(), [&calls](std::int64_t) {
      ++calls;
      return true;
    });
    std::string name;
    AppendUtf8(needle, name);
    ASSERT_TRUE(result) << name;
    // Guards against a needle that matches nothing, for which the comparison would prove little.
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(result->lines, expected) << name;
    EXPECT_EQ(result->duration, duration) << name;
    EXPECT_GT(calls, 0) << name;
  }
  EXPECT_FALSE(FilterLines(doc, u"77", false, 0, doc.LineCount(), [](std::int64_t) {
    return false;
  }));
}

TEST(FilterSummaryTest, CountGroupedDurationInDaysAndClockTime) {
  struct Case {
    std::int64_t lines;
    std::int64_t seconds;
    const char* text;
  };
  // The sign goes before the days even when they are 0, as in "-0 d 01:01:01" for -3661. The
  // magnitude of INT64_MIN does not fit in a signed 64-bit integer, so it cannot simply be negated
  // first.
  const Case cases[] = {
      {1234, 5 * 86400 + 3 * 3600 + 20 * 60 + 11, "Строк: 1 234, длительность: 5 d 03:20:11"},
      {0, 0, "Строк: 0, длительность: 0 d 00:00:00"},
      {7, 59, "Строк: 7, длительность: 0 d 00:00:59"},
      {1234567, 86399, "Строк: 1 234 567, длительность: 0 d 23:59:59"},
      {2, -3661, "Строк: 2, длительность: -0 d 01:01:01"},
      {1, 1234 * 86400LL, "Строк: 1, длительность: 1 234 d 00:00:00"},
      {1, INT64_MIN, "Строк: 1, длительность: -106 751 991 167 300 d 15:30:08"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterSummary(c.lines, c.seconds), c.text);
}

TEST(LineDurationTest, ReadsTheLastColumnOfLinesShapedLikeRecordLines) {
  struct Case {
    std::u16string line;
    std::optional<std::int64_t> duration;
  };
  // A line needs at least five columns, and the last one must be a whole number with an optional
  // minus. The smallest 32-bit value is read, while 12345678901, too large for 32 bits, is
  // refused.
  const Case cases[] = {
      {u"a | b | c | d | 42", 42},
      {u"a | b | c | d | -2147483648", -2147483648LL},
      {u"a | b | c | d | e | 7", 7},
      {u"a | b | c | 42", std::nullopt},
      {u"a | b | c | d | 4x", std::nullopt},
      {u"a | b | c | d | ", std::nullopt},
      {u"a | b | c | d | -", std::nullopt},
      {u"a | b | c | d | 12345678901", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LineDuration(c.line), c.duration);
}

}  // namespace
}  // namespace tirview
