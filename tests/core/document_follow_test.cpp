// Records that grow a followed file go after the records already shown, typed lines staying
// where they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plain_document.h"
#include "record_files.h"
#include "tirview/core/document/document.h"

namespace tirview {
namespace {

using testing::MakeRecord;

std::u16string Line(std::uint32_t i) { return testing::Utf16(testing::LinesOf({MakeRecord(i)})[0]); }

std::u16string All(const TextDocument& doc) { return doc.Text({{0, 0}, doc.End()}); }

TEST(AddRecordAfterRecordsTest, GoesAfterTheLastRecordWhateverWasTyped) {
  // R(i) is the line of record i; record 9 is the one added.
  const auto R = [](std::uint32_t i) { return Line(i) + u"\n"; };
  struct Case {
    const char* name;
    int loaded;                   // records appended by a load first
    void (*edit)(TextDocument&);  // then this edit
    std::u16string expected;
    std::int64_t line;  // where the new line goes
  };
  const Case cases[] = {
      {"after a load, at the end", 2, [](TextDocument&) {}, R(0) + R(1) + R(9), 2},
      {"an empty document", 0, [](TextDocument&) {}, R(9), 0},
      {"typed after the records: it stays after them", 2,
       [](TextDocument& d) { d.Replace({d.End(), d.End()}, u"note\n"); },
       R(0) + R(1) + R(9) + u"note\n", 2},
      {"typed on the last line without a break", 1,
       [](TextDocument& d) { d.Replace({d.End(), d.End()}, u"note"); }, R(0) + u"note\n" + R(9),
       2},
      {"typed before the records", 2, [](TextDocument& d) { d.Replace({}, u"top\n"); },
       u"top\n" + R(0) + R(1) + R(9), 3},
      {"the last record's line edited away: at the end", 2,
       [](TextDocument& d) {
         d.Replace({{1, 0}, {1, 3}}, u"X");
         d.Replace({d.End(), d.End()}, u"tail");
       },
       R(0) + u"X" + R(1).substr(3) + u"tail\n" + R(9), 3},
  };
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  for (const Case& c : cases) {
    TextDocument doc;
    for (int i = 0; i < c.loaded; ++i)
      doc.AppendRecord(MakeRecord(static_cast<std::uint32_t>(i)), formatter);
    c.edit(doc);
    const std::uint64_t before = doc.Revision();
    EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(9), formatter), c.line) << c.name;
    EXPECT_NE(doc.Revision(), before) << c.name;
    EXPECT_EQ(All(doc), c.expected) << c.name;
  }
}

TEST(AddRecordAfterRecordsTest, SeveralInARowKeepTheirOrderAndTheUndoSteps) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  const auto R = [](std::uint32_t i) { return Line(i) + u"\n"; };
  TextDocument doc;
  doc.AppendRecord(MakeRecord(0), formatter);
  doc.AppendRecord(MakeRecord(1), formatter);
  doc.MarkSaved();
  // The first line becomes typed text; the last record's line stays as it was.
  doc.Replace({}, u"top\n");
  doc.Replace({doc.End(), doc.End()}, u"typed\n");
  EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(2), formatter), 3);
  EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(3), formatter), 4);
  EXPECT_EQ(All(doc), u"top\n" + R(0) + R(1) + R(2) + R(3) + u"typed\n");
  // Both edits undo where they now stand, the records staying; then they redo.
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(All(doc), u"top\n" + R(0) + R(1) + R(2) + R(3));
  EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(4), formatter), 5);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(All(doc), R(0) + R(1) + R(2) + R(3) + R(4));
  EXPECT_FALSE(doc.IsModified());
  ASSERT_TRUE(doc.Redo());
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(All(doc), u"top\n" + R(0) + R(1) + R(2) + R(3) + R(4) + u"typed\n");
  EXPECT_TRUE(doc.IsModified());
}

// A step whose lines reach past the last record on both sides no longer fits: forgotten.
TEST(AddRecordAfterRecordsTest, AStepAcrossThePlaceIsForgotten) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  TextDocument doc;
  doc.AppendRecord(MakeRecord(0), formatter);
  doc.AppendRecord(MakeRecord(1), formatter);
  doc.Replace({doc.End(), doc.End()}, u"typed\n");
  // Lines 1 and 2 (the last record and the typed line) go, and come back by Undo: the step to
  // redo now holds both.
  doc.Replace({{1, 0}, {3, 0}}, u"");
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(doc.CanRedo());
  EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(2), formatter), 2);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.CanRedo());
}

}  // namespace
}  // namespace tirview
