// The filter's lines kept up with their document: records added are filtered as they come,
// anything else leaves the lines out of date until the filter runs again.
#include "tirview/core/search/filtered_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "record_files.h"

namespace tirview {
namespace {

using testing::MakeRecord;

// Hears the lines' changes.
class Changes : public FilteredLinesObserver {
 public:
  explicit Changes(FilteredLines& lines) : lines_(lines) { lines_.Subscribe(this); }
  ~Changes() { lines_.Unsubscribe(this); }
  void FilteredLinesChanged(const FilteredChange& change) override { heard.push_back(change); }
  std::vector<FilteredChange> heard;

 private:
  FilteredLines& lines_;
};

class FilteredLinesTest : public ::testing::Test {
 protected:
  // Records 0 to 29 (the code of every tenth ends in 3: records 3, 13, 23), a typed line.
  void SetUp() override {
    for (std::uint32_t i = 0; i < 30; ++i) doc.AppendRecord(MakeRecord(i), formatter);
    doc.Replace({doc.End(), doc.End()}, u"typed 12343 | a | b | c | 5\n");
    ASSERT_TRUE(lines.Run(u"12343", false));
  }

  // What a filter run now would keep.
  FilterResult Fresh() const { return *FilterLines(doc, u"12343", false, 0, doc.LineCount()); }

  void ExpectFresh(const char* when) const {
    const FilterResult fresh = Fresh();
    EXPECT_EQ(lines.Lines(), fresh.lines) << when;
    EXPECT_EQ(lines.Duration(), fresh.duration) << when;
    EXPECT_TRUE(lines.IsCurrent()) << when;
    EXPECT_EQ(lines.Revision(), doc.Revision()) << when;
  }

  SharedLineFormatter formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  TextDocument doc;
  FilteredLines lines{doc};
};

TEST_F(FilteredLinesTest, RecordsAddedJoinTheLinesWhereTheyGo) {
  ExpectFresh("after the run");
  EXPECT_EQ(lines.Lines(), (std::vector<std::int64_t>{3, 13, 23, 30}));
  EXPECT_EQ(lines.Query(), u"12343");
  Changes changes(lines);
  // Followed records go between the records and the typed line: the typed line moves down.
  const std::vector<RawRecord> added = {MakeRecord(33), MakeRecord(34), MakeRecord(43)};
  doc.AddRecordsAfterRecords(added, formatter);
  ExpectFresh("after records between");
  EXPECT_EQ(lines.Lines(), (std::vector<std::int64_t>{3, 13, 23, 30, 32, 33}));
  ASSERT_EQ(changes.heard.size(), 1u);
  EXPECT_EQ(changes.heard[0].kind, FilteredChange::Kind::kInserted);
  EXPECT_EQ(changes.heard[0].first_row, 3);
  EXPECT_EQ(changes.heard[0].rows_added, 2);
  // None of them kept: the later rows move all the same.
  doc.AddRecordAfterRecords(MakeRecord(5), formatter);
  ExpectFresh("after a record not kept");
  EXPECT_EQ(changes.heard.back().rows_added, 0);
}

TEST_F(FilteredLinesTest, AnEditLeavesTheLinesOutOfDateUntilTheNextRun) {
  const std::vector<std::int64_t> before = lines.Lines();
  doc.Replace({{0, 0}, {1, 0}}, u"");
  EXPECT_FALSE(lines.IsCurrent());
  EXPECT_EQ(lines.Lines(), before);
  // Records added to lines out of date do not join them: they would land on wrong numbers.
  doc.AddRecordAfterRecords(MakeRecord(53), formatter);
  EXPECT_EQ(lines.Lines(), before);
  EXPECT_FALSE(lines.IsCurrent());
  ASSERT_TRUE(lines.Run(u"12343", false));
  ExpectFresh("run again");
}

TEST_F(FilteredLinesTest, EmptiedTheLinesGoAndALoadsRecordsWaitForTheNextRun) {
  Changes changes(lines);
  doc.Clear();
  EXPECT_TRUE(lines.Lines().empty());
  ASSERT_EQ(changes.heard.size(), 1u);
  EXPECT_EQ(changes.heard[0].kind, FilteredChange::Kind::kReplaced);
  for (std::uint32_t i = 0; i < 5; ++i) doc.AppendRecord(MakeRecord(i), formatter);
  EXPECT_TRUE(lines.Lines().empty());
  EXPECT_FALSE(lines.IsCurrent());
  EXPECT_TRUE(lines.IsActive());
  ASSERT_TRUE(lines.Run(lines.Query(), lines.CaseSensitive()));
  ExpectFresh("the load filtered");
}

// Large enough to call back: giving up, or an edit made meanwhile, keeps the lines as they were.
TEST_F(FilteredLinesTest, AnAbandonedRunKeepsTheLinesItFound) {
  doc.AppendRecords(testing::MakeRecords(300'000), formatter);
  const std::vector<std::int64_t> before = lines.Lines();
  ExpectFresh("a batch of a load");
  EXPECT_FALSE(lines.Run(u"4", false, [](std::int64_t) { return false; }));
  EXPECT_EQ(lines.Query(), u"12343");
  EXPECT_FALSE(lines.Run(u"4", false, [this](std::int64_t) {
    EXPECT_TRUE(lines.IsRunning());
    doc.Replace({}, u"x");
    return true;
  }));
  EXPECT_FALSE(lines.IsRunning());
  EXPECT_EQ(lines.Lines(), before);
  EXPECT_EQ(lines.Query(), u"12343");
  lines.Clear();
  EXPECT_FALSE(lines.IsActive());
  EXPECT_TRUE(lines.Lines().empty());
}

}  // namespace
}  // namespace tirview
