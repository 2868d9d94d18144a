// The summary of calls: its figures against small fixtures worked out by hand, and against a
// plain count over decoded records of many generated ones.
#include "tirview/core/summary/call_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tirview/core/document/document.h"
#include "tirview/core/record/datetime_pattern.h"
#include "tirview/core/record/record_line.h"
#include "tirview/core/record/record_line_reader.h"
#include "tirview/core/record/text.h"

namespace tirview {
namespace {

RawRecord Call(const std::string& code, const std::string& number, std::int32_t start,
               std::int32_t end) {
  RawRecord raw;
  raw.bytes.fill(0xFF);
  WriteDigits(raw, kCodeOffset, kCodePositions, code);
  WriteDigits(raw, kNumberOffset, kNumberPositions, number);
  WriteTimeStamp(raw, kStartStampOffset, start);
  WriteTimeStamp(raw, kEndStampOffset, end);
  return raw;
}

class CallSummaryTest : public ::testing::Test {
 protected:
  void Load(const std::vector<RawRecord>& records) { doc_.AppendRecords(records, formatter_); }

  CallSummary Summary(const std::vector<std::int64_t>* lines = nullptr,
                      std::vector<std::uint64_t> starts = {}) {
    SummaryRequest request{lines, FormatSettings{}, std::move(starts)};
    const std::optional<CallSummary> summary = SummarizeCalls(doc_, request);
    EXPECT_TRUE(summary.has_value());
    return summary.value_or(CallSummary{});
  }

  TextDocument doc_;
  SharedLineFormatter formatter_ = std::make_shared<const RecordLineFormatter>(FormatSettings{});
};

// Shown days are the stored instant plus 3 hours: 1970-01-01 is day 25569.
TEST_F(CallSummaryTest, DaysAndHoursAreThoseOfTheShownStartAcrossMidnightAndTheShift) {
  struct Case {
    std::int32_t start;
    std::int64_t day;
    int hour;
  };
  const Case cases[] = {
      {-10801, 25568, 23},  // 1969-12-31 23:59:59 shown
      {-10800, 25569, 0},   // the shift makes the stored 21:00 midnight
      {0, 25569, 3},
      {75599, 25569, 23},
      {75600, 25570, 0},
      {2147472848, 0, -1},  // the shift wraps the stamp to before 1970
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    doc_.Clear();
    Load({Call("12345", "1", c.start, c.start + 5)});
    const CallSummary s = Summary();
    ASSERT_EQ(s.days.size(), 1u);
    // The day the line shows, whatever the arithmetic above says.
    const CivilDateTime shown = SplitDateTime(RecordTimeToDateTime(c.start));
    EXPECT_EQ(s.days[0].day, *DayNumber(shown.year, shown.month, shown.day));
    if (c.hour >= 0) {
      EXPECT_EQ(s.days[0].day, c.day);
      EXPECT_EQ(s.hours[static_cast<std::size_t>(c.hour)], 1) << "hour " << c.hour;
    }
    EXPECT_EQ(s.hours[static_cast<std::size_t>(shown.hour)], 1);
  }
}

TEST_F(CallSummaryTest, CountsDurationsAndRanksOfRecordsTypedLinesAndTheFiltersLines) {
  Load({
      Call("12345", "111", 1000, 1060),          // 60
      Call("8123456", "222", 2000, 1990),        // -10: a negative duration counts as it is
      Call("12345", "111", 90000, 90300),        // 300, the next shown day
      Call("54321", "0111", 3000, 3001),         // a leading zero: another number
  });
  // A typed line of record form counts as a call; a note does not.
  const std::string typed = FormatRecordLine({"54321", "222", RecordTimeToDateTime(4000),
                                              RecordTimeToDateTime(4100), 100},
                                             FormatSettings{});
  std::u16string added;
  AppendUtf16(typed + "\nзаметка | не запись\n", added);
  doc_.Replace({doc_.End(), doc_.End()}, added);
  // Records 0-1 came from one file, 2-3 from another.
  const CallSummary s = Summary(nullptr, {0, 2});
  EXPECT_EQ(s.calls, 5);
  EXPECT_EQ(s.total_seconds, 60 - 10 + 300 + 1 + 100);
  EXPECT_EQ(s.longest, 300);
  EXPECT_EQ(s.first_start, 1000 + 10800);
  EXPECT_EQ(s.last_start, 90000 + 10800);
  EXPECT_EQ(s.days, (std::vector<DayCalls>{{25569, 4}, {25570, 1}}));
  EXPECT_EQ(s.hours[3], 3);
  EXPECT_EQ(s.hours[4], 2);  // the typed 04:06, and 90000 + 10800, 04:00 of the next day
  EXPECT_EQ(s.file_calls, (std::vector<std::int64_t>{2, 2}));
  EXPECT_EQ(s.typed_calls, 1);
  EXPECT_EQ(s.numbers_by_calls, (std::vector<RankedKey>{{"111", 2, 360}, {"222", 2, 90}, {"0111", 1, 1}}));
  EXPECT_EQ(s.numbers_by_seconds, (std::vector<RankedKey>{{"111", 2, 360}, {"222", 2, 90}, {"0111", 1, 1}}));
  EXPECT_EQ(s.codes_by_calls, (std::vector<RankedKey>{{"12345", 2, 360}, {"54321", 2, 101}, {"8123456", 1, -10}}));
  EXPECT_EQ(s.codes_by_seconds, (std::vector<RankedKey>{{"12345", 2, 360}, {"54321", 2, 101}, {"8123456", 1, -10}}));

  // The filter's lines alone: the second record, the typed line and the note.
  const std::vector<std::int64_t> lines = {1, 4, 5};
  const CallSummary f = Summary(&lines, {0, 2});
  EXPECT_EQ(f.calls, 2);
  EXPECT_EQ(f.total_seconds, 90);
  EXPECT_EQ(f.longest, 100);
  EXPECT_EQ(f.file_calls, (std::vector<std::int64_t>{1, 0}));
  EXPECT_EQ(f.numbers_by_calls, (std::vector<RankedKey>{{"222", 2, 90}}));
}

TEST_F(CallSummaryTest, NothingToSumUpGivesZeros) {
  const CallSummary s = Summary();
  EXPECT_EQ(s.calls, 0);
  EXPECT_TRUE(s.days.empty());
  EXPECT_TRUE(s.numbers_by_calls.empty());
}

// The value, then the digits shown: the order ties are broken in.
bool KeyOrder(const std::string& a, const std::string& b) {
  const auto value = [](const std::string& k) { return std::stoull(k.empty() ? "0" : k); };
  if (value(a) != value(b)) return value(a) < value(b);
  return a.size() < b.size();
}

std::vector<RankedKey> Ranked(const std::map<std::string, RankedKey>& all, bool by_seconds) {
  std::vector<RankedKey> ranked;
  for (const auto& [key, r] : all) ranked.push_back(r);
  std::sort(ranked.begin(), ranked.end(), [by_seconds](const RankedKey& a, const RankedKey& b) {
    const auto x = by_seconds ? a.seconds : a.calls;
    const auto y = by_seconds ? b.seconds : b.calls;
    return x > y || (x == y && KeyOrder(a.key, b.key));
  });
  if (ranked.size() > kTopKeys) ranked.resize(kTopKeys);
  return ranked;
}

TEST_F(CallSummaryTest, ManyRecordsAddUpAsTheirDecodedFieldsDo) {
  std::mt19937 random(7);
  std::vector<RawRecord> records;
  // Enough for several threads and several batches of packed blocks; numbers and codes from
  // small pools, so that they repeat and tie.
  for (int i = 0; i < 300000; ++i) {
    const auto start = static_cast<std::int32_t>(random());
    const auto length = static_cast<std::int32_t>(random() % 4000) - 100;
    const std::string number = std::to_string(random() % 5000);
    // 8100000 to 8100049, or 10000 to 10089.
    const std::string code = std::to_string(random() % 3 == 0 ? 8100000 + random() % 50
                                                              : 10000 + random() % 90);
    records.push_back(Call(code, number, start, start + length));
  }
  Load(records);
  std::int64_t total = 0;
  std::map<std::int64_t, std::int64_t> days;
  std::array<std::int64_t, 24> hours{};
  std::map<std::string, RankedKey> numbers, codes;
  for (const RawRecord& raw : records) {
    const DecodedRecord d = DecodeRecord(raw);
    total += d.Duration;
    const CivilDateTime t = SplitDateTime(d.StartTime);
    ++days[*DayNumber(t.year, t.month, t.day)];
    ++hours[static_cast<std::size_t>(t.hour)];
    for (const auto& [map, key] : {std::pair{&numbers, d.Number}, std::pair{&codes, d.Code}}) {
      RankedKey& r = (*map)[key];
      r.key = key;
      ++r.calls;
      r.seconds += d.Duration;
    }
  }
  const CallSummary s = Summary();
  EXPECT_EQ(s.calls, 300000);
  EXPECT_EQ(s.total_seconds, total);
  EXPECT_EQ(s.hours, hours);
  std::vector<DayCalls> expected_days;
  for (const auto& [day, calls] : days) expected_days.push_back({day, calls});
  EXPECT_EQ(s.days, expected_days);
  EXPECT_EQ(s.numbers_by_calls, Ranked(numbers, false));
  EXPECT_EQ(s.numbers_by_seconds, Ranked(numbers, true));
  EXPECT_EQ(s.codes_by_calls, Ranked(codes, false));
  EXPECT_EQ(s.codes_by_seconds, Ranked(codes, true));
}

}  // namespace
}  // namespace tirview
