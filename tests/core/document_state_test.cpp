// The document's save point and the changes it tells its views of.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "record_files.h"
#include "tirview/core/document/document.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

using testing::MakeRecord;

// One step of a session: what is done, then whether the text differs from the saved one.
struct Step {
  char op;  // t: type "x" at the end, e: an edit of its own, u: undo, r: redo, s: save,
            // a: append a record, c: clear
  bool modified;
};

class SavePointTest : public ::testing::Test {
 protected:
  void Run(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i << " '" << steps[i].op << "'");
      Do(steps[i].op);
      EXPECT_EQ(document_.IsModified(), steps[i].modified);
      if (steps[i].op == 's') saved_ = Text();
      // Unmodified is exactly the saved text.
      if (!steps[i].modified) {
        EXPECT_EQ(Text(), saved_);
      }
    }
  }

 private:
  void Do(char op) {
    switch (op) {
      case 't':
        document_.Replace({document_.End(), document_.End()}, u"x", EditKind::kTyping);
        break;
      case 'e':
        document_.Replace({document_.End(), document_.End()}, u"y\n", EditKind::kOther);
        break;
      case 'u':
        document_.Undo();
        break;
      case 'r':
        document_.Redo();
        break;
      case 's':
        document_.MarkSaved();
        break;
      case 'a':
        document_.AppendRecord(MakeRecord(record_++), formatter_);
        saved_ = Text();  // appended lines are no edit: a saved text takes them in
        break;
      case 'c':
        document_.Clear();
        saved_.clear();
        break;
    }
  }

  std::u16string Text() const { return document_.Text({{0, 0}, document_.End()}); }

  TextDocument document_;
  SharedLineFormatter formatter_ = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  std::u16string saved_;
  std::uint32_t record_ = 0;
};

TEST_F(SavePointTest, UndoAndRedoBackOntoTheSavedTextAreUnmodified) {
  Run({{'t', true}, {'u', false}, {'r', true}, {'u', false}, {'u', false}});
  Run({{'e', true}, {'s', false}, {'e', true}, {'u', false}, {'u', true}, {'r', false}});
}

TEST_F(SavePointTest, TypingAfterASaveIsAStepOfItsOwn) {
  // "xx" is saved; the third x would merge into the step that typed the first two.
  Run({{'t', true}, {'t', true}, {'s', false}, {'t', true}, {'u', false}, {'u', true}});
}

TEST_F(SavePointTest, AnEditAfterUndoingPastTheSaveLosesTheWayBack) {
  Run({{'e', true}, {'s', false}, {'u', true}, {'e', true}, {'u', true}, {'r', true}});
}

TEST_F(SavePointTest, AppendedLinesAreNoEditAndClearStartsSaved) {
  Run({{'a', false}, {'a', false}, {'t', true}, {'a', true}, {'s', false}, {'a', false}});
  Run({{'t', true}, {'c', false}, {'a', false}});
}

// Hears every change with the whole text before and after it, to check that the change says
// truly where it lies.
class Recorder : public DocumentObserver {
 public:
  explicit Recorder(TextDocument& document) : document_(document), lines_(Lines()) {
    document_.Subscribe(this);
  }
  ~Recorder() { Stop(); }
  void Stop() { document_.Unsubscribe(this); }

  void DocumentChanged(const DocumentChange& change) override {
    changes.push_back(change);
    const std::vector<std::u16string> now = Lines();
    // The lines before the change and those after it are as they were.
    const auto first = static_cast<std::size_t>(change.first_line);
    const auto removed = static_cast<std::size_t>(change.lines_removed);
    const auto added = static_cast<std::size_t>(change.lines_added);
    ASSERT_LE(first + removed, lines_.size());
    ASSERT_EQ(now.size(), lines_.size() - removed + added);
    EXPECT_TRUE(std::equal(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(first),
                           now.begin()));
    EXPECT_TRUE(std::equal(lines_.begin() + static_cast<std::ptrdiff_t>(first + removed),
                           lines_.end(), now.begin() + static_cast<std::ptrdiff_t>(first + added)));
    lines_ = now;
  }

  std::vector<DocumentChange> changes;

 private:
  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    for (std::int64_t i = 0; i < document_.LineCount(); ++i) lines.push_back(document_.Line(i));
    return lines;
  }

  TextDocument& document_;
  std::vector<std::u16string> lines_;
};

TEST(DocumentObserverTest, HearsEachChangeOnceWithWhereItLiesUntilItUnsubscribes) {
  TextDocument document;
  const auto formatter = std::make_shared<const RecordLineFormatter>(FormatSettings{});
  const std::vector<RawRecord> two = {MakeRecord(1), MakeRecord(2)};
  using enum ChangeKind;
  struct Case {
    const char* name;
    void (*change)(TextDocument&, const SharedLineFormatter&, std::span<const RawRecord>);
    DocumentChange expected;  // nothing when no change is told
  };
  const Case cases[] = {
      {"clear", [](TextDocument& d, auto&, auto) { d.Clear(); }, {kReset, 0, 1, 1}},
      {"a load's record",
       [](TextDocument& d, auto& f, auto) { d.AppendRecord(MakeRecord(0), f); },
       {kAppended, 0, 0, 1}},
      {"a load's batch", [](TextDocument& d, auto& f, auto r) { d.AppendRecords(r, f); },
       {kAppended, 1, 0, 2}},
      {"typing in a line", [](TextDocument& d, auto&, auto) { d.Replace({{0, 0}, {0, 1}}, u"x"); },
       {kEdited, 0, 1, 1}},
      {"three lines become two",
       [](TextDocument& d, auto&, auto) { d.Replace({{0, 2}, {2, 1}}, u"a\nb"); },
       {kEdited, 0, 3, 2}},
      {"undone", [](TextDocument& d, auto&, auto) { d.Undo(); }, {kEdited, 0, 2, 3}},
      {"redone", [](TextDocument& d, auto&, auto) { d.Redo(); }, {kEdited, 0, 3, 2}},
      {"typed on the last line", [](TextDocument& d, auto&, auto) { d.Replace({d.End(), d.End()}, u"tail"); },
       {kEdited, 2, 1, 1}},
      {"followed records after it: the typed line keeps its own",
       [](TextDocument& d, auto& f, auto r) { d.AddRecordsAfterRecords(r, f); },
       {kAppended, 3, 0, 3}},
      {"a followed record between the records and what was typed",
       [](TextDocument& d, auto& f, auto) {
         d.Replace({d.End(), d.End()}, u"note\n");
         d.Clear();
         d.AppendRecord(MakeRecord(3), f);
         d.Replace({d.End(), d.End()}, u"note\n");
         d.AddRecordAfterRecords(MakeRecord(4), f);
       },
       {kAppended, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    Recorder recorder(document);
    c.change(document, formatter, two);
    ASSERT_FALSE(recorder.changes.empty()) << c.name;
    EXPECT_EQ(recorder.changes.back(), c.expected) << c.name;
  }
  Recorder recorder(document);
  document.Redo();  // nothing to redo: no change
  document.MarkSaved();
  document.AddRecordsAfterRecords({}, formatter);
  EXPECT_TRUE(recorder.changes.empty());
  recorder.Stop();
  document.Replace({}, u"y");
  EXPECT_TRUE(recorder.changes.empty());
}

}  // namespace
}  // namespace tirview
