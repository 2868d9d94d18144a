// Records that grow a followed file go after the records already shown, typed lines staying
// where they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plain_document.h"
#include "record_files.h"
#include "tirview/core/document.h"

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

TEST(AddRecordAfterRecordsTest, SeveralInARowKeepTheirOrderAndForgetUndo) {
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  TextDocument doc;
  doc.AppendRecord(MakeRecord(0), formatter);
  doc.Replace({doc.End(), doc.End()}, u"typed\n");
  EXPECT_TRUE(doc.CanUndo());
  EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(1), formatter), 1);
  EXPECT_EQ(doc.AddRecordAfterRecords(MakeRecord(2), formatter), 2);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_EQ(All(doc), Line(0) + u"\n" + Line(1) + u"\n" + Line(2) + u"\ntyped\n");
}

}  // namespace
}  // namespace tirview
