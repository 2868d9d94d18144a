#include "tirview/core/document/text_snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plain_document.h"
#include "record_files.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

using testing::MakeRecord;
using testing::Utf16;

std::u16string Utf16Of(const TextSnapshot& snapshot) {
  std::u16string text;
  snapshot.ForEachChunk([&text](std::u16string_view chunk) { text.append(chunk); });
  return text;
}

std::string Utf8Of(const TextSnapshot& snapshot) {
  std::string text;
  snapshot.ForEachUtf8Chunk([&text](std::string_view chunk) { text.append(chunk); });
  return text;
}

// Records 0..n-1, then a typed line put in at line 2: loaded lines and typed ones mixed.
class TextSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint32_t i = 0; i < 6; ++i) doc.AppendRecord(MakeRecord(i), formatter);
    doc.Replace({{2, 3}, {2, 3}}, u"ввод\nещё");
  }
  SharedLineFormatter formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  TextDocument doc;
};

TEST_F(TextSnapshotTest, HoldsTheTextOfItsRangeInBothEncodings) {
  const TextPosition end = doc.End();
  const TextRange ranges[] = {
      {{0, 0}, end},     // all
      {{0, 0}, {0, 0}},  // nothing
      {{1, 4}, {1, 9}},  // within a line
      {{1, 4}, {2, 2}},  // across one break
      {{0, 5}, {5, 7}},  // typed lines in the middle
      {{3, 1}, end},     // up to the end, an empty last line
      {{4, 0}, {6, 0}},  // whole lines
  };
  for (const TextRange& range : ranges) {
    const TextSnapshot snapshot = doc.Snapshot(range);
    const std::u16string expected = doc.Text(range);
    EXPECT_EQ(Utf16Of(snapshot), expected) << range.begin.line << ":" << range.begin.column;
    EXPECT_EQ(Utf16(Utf8Of(snapshot)), expected);
    // Counted in UTF-16 units with line breaks included, not in UTF-8 bytes.
    EXPECT_EQ(snapshot.CharacterCount(), static_cast<std::int64_t>(expected.size()));
  }
}

TEST_F(TextSnapshotTest, StaysAsTakenThroughEditsUndoAndANewLoad) {
  const TextRange all{{0, 0}, doc.End()};
  const std::u16string before = doc.Text(all);
  const TextSnapshot snapshot = doc.Snapshot(all);
  doc.Replace({{0, 0}, {3, 2}}, u"x");
  doc.Undo();
  doc.Replace({{1, 0}, doc.End()}, u"");
  EXPECT_EQ(Utf16Of(snapshot), before);
  doc.Clear();
  // The new records carry other numbers than the first load, so text taken from the document's
  // present content would not match.
  for (std::uint32_t i = 100; i < 140; ++i) doc.AppendRecord(MakeRecord(i), formatter);
  EXPECT_EQ(Utf16Of(snapshot), before);
  EXPECT_EQ(Utf16(Utf8Of(snapshot)), before);
}

TEST_F(TextSnapshotTest, TheDocumentGoesOnAfterTheSnapshotOfALoadIsCleared) {
  // Stays alive to the end of the test, so the document has to start its new load while the old
  // one is still held.
  const TextSnapshot snapshot = doc.Snapshot({{0, 0}, doc.End()});
  doc.Clear();
  doc.AppendRecord(MakeRecord(7), formatter);
  EXPECT_EQ(doc.Text({{0, 0}, doc.End()}),
            Utf16(formatter->Line(DecodeRecord(MakeRecord(7))) + "\n"));
}

TEST_F(TextSnapshotTest, PartsByLinesJoinIntoTheWholeText) {
  const TextSnapshot snapshot = doc.Snapshot({{1, 2}, doc.End()});
  const std::string whole = Utf8Of(snapshot);
  // Parts are half-open line ranges counted from the snapshot's own first line. They join without
  // gaps only if each part brings its line breaks along, and a step of 100 shows that an end past
  // the last line is accepted.
  for (const std::int64_t step : {1, 2, 3, 100}) {
    std::string joined;
    for (std::int64_t first = 0; first < snapshot.LineCount(); first += step) {
      snapshot.ForEachUtf8Chunk(first, first + step,
                                [&joined](std::string_view chunk) { joined.append(chunk); });
    }
    EXPECT_EQ(joined, whole) << step;
  }
  std::string none;
  snapshot.ForEachUtf8Chunk(3, 3, [&none](std::string_view chunk) { none.append(chunk); });
  EXPECT_EQ(none, "");
}

TEST(TextSnapshotEmptyTest, HoldsNoText) {
  const TextSnapshot snapshot;
  EXPECT_EQ(snapshot.CharacterCount(), 0);
  // Text without any break still counts as one line.
  EXPECT_EQ(snapshot.LineCount(), 1);
  EXPECT_EQ(Utf16Of(snapshot), u"");
}

}  // namespace
}  // namespace tirview
